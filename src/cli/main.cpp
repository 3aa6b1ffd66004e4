// ravlo-batch: the headless front end over the batch pipeline.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/LogoCommand.h"
#include "platform/PixelMemory.h"

namespace {

// Picks one command by the first argument and hands it the rest; the number the command returns
// becomes the process's exit status. Help that was asked for goes to stdout with status 0, while a
// missing or unknown command puts the same text on stderr with status 2.
void Usage(FILE* to) {
  std::fputs(
      "Usage: ravlo-batch COMMAND ...\n"
      "\n"
      "Commands:\n"
      "  probe FILE...                 print the format each file's content is recognised as\n"
      "  inspect FILE [--dump OUT.pam] load FILE as a batch would; print WIDTHxHEIGHT BITS\n"
      "  convert [OPTIONS] --out DIR FILE...\n"
      "                                convert files as the window's Start button does\n"
      "  logo [OPTIONS] --for WIDTHxHEIGHT [--dump OUT.pam]\n"
      "                                prepare the logo as the batch would for an image of that size\n"
      "\n"
      "Run 'ravlo-batch COMMAND --help' for the options of one command.\n",
      to);
}

}  // namespace

int main(int argc, char** argv) {
  ravlo::KeepFreedMemoryForReuse();
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    Usage(stderr);
    return 2;
  }
  // A copy, not a reference: the erase below shifts the remaining strings down over the first
  // element.
  const std::string cmd = args.front();
  args.erase(args.begin());
  // Only the first argument is tested, so "convert --help" passes {"--help"} on to Convert.
  if (cmd == "--help" || cmd == "-h" || cmd == "help") {
    Usage(stdout);
    return 0;
  }
  if (cmd == "probe") return ravlo::cli::Probe(args);
  if (cmd == "inspect") return ravlo::cli::Inspect(args);
  if (cmd == "convert") return ravlo::cli::Convert(args);
  if (cmd == "logo") return ravlo::cli::Logo(args);
  std::fprintf(stderr, "ravlo-batch: unknown command '%s'\n\n", cmd.c_str());
  Usage(stderr);
  return 2;
}
