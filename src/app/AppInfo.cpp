// The program's fixed texts that more than one window shows.
namespace ravlo {
extern const char* const kAppTitle;
const char* const kAppTitle = "Ravlo v6.0";
}  // namespace ravlo
