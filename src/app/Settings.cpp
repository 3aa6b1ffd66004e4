// The settings file of the main window. Until it is read and written here, every run starts from the
// dialogs' designed defaults.
#include "app/FormGl.h"

namespace ravlo {

void TFormGl::LoadSettings() {}

void TFormGl::SaveSettings() {}

}  // namespace ravlo
