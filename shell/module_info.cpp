#include "shell/module_info.h"

#include "shell/command_block.h"
#include "shell/host.h"

namespace {

// The information lines, each NUL-terminated; an empty line ends the list.
const char infoLines[] =
    "Sketchra/Drafton XP\0"
    "NC import and drawing tools, (c) 2026 the XP module authors\0"
    " \0"
    "Iso commands version " XP_MODULE_VERSION_TEXT ":\0"
    "Requires Sketchra or Drafton version " XP_MIN_HOST_VERSION_TEXT " or higher\0"
    " \0"
    "ISO - Import ISO file (milling machine)\0"
    "ISOM - Import ISO file (milling machine) - macro version\0"
    "ISOOPT - Settings for the ISO command\0"
    "NCPOINT - Draw X/Y-coordinates and line numbers\0"
    "EXPL - Explode any object into segments\0"
    "EXPLOPT - Settings for EXPL\0";

const char kAboutTemplate[] = "IDD_DLGSABOUT";
constexpr int32_t kInfoList = 2004;

// The list's selection; nothing in it is ever acted on.
int32_t infoSelection = -1;

}  // namespace

int32_t ShowInfoLines(void* moduleInstance) {
  DialogHandle dialog = DefDlg(kAboutTemplate, 0, 0, nullptr, 0, 0);
  LSTCTL(dialog, kInfoList, 0, 0, &infoSelection, infoLines, nullptr, 0);
  XPDlog(dialog, moduleInstance, 0);
  RelDlg(dialog);
  return 0;
}
