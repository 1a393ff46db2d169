// EXPLOPT: the "Explode options" dialog.
//
// The controls are bound to a working copy of the five settings, never to
// explodeOptions itself: OK takes the copy over and stores it at once, any
// other end of the dialog leaves the live and the stored settings as they
// were, whatever was typed.
#include "dialogs/settings_dialogs.h"

#include "dialogs/dialog_ids.h"
#include "records/settings.h"
#include "shell/host.h"
#include "shell/settings_storage.h"

namespace {

const char kExplodeTemplate[] = "IDD_DLGEXPL";

// The values of the two radio buttons, as explodeBy holds them.
constexpr int32_t kByCount = 0;
constexpr int32_t kByLength = 1;
// The check box sets and clears this bit only; EXPL tests the whole word.
constexpr uint32_t kRemoveNodesBit = 1;
// No width limit of the module's own on the three fields.
constexpr int32_t kNoWidth = 0;

void BindExplodeControls(DialogHandle dialog, ExplodeOptions* copy) {
  RBCTL(dialog, IDC_BY_COUNT, 0, 0, &copy->explodeBy, kByCount, 0);
  RBCTL(dialog, IDC_BY_LENGTH, 0, 0, &copy->explodeBy, kByLength, 0);
  EDCTL(dialog, IDC_SEGMENT_COUNT, 0, kEditInt, kNoWidth, &copy->segmentCount, 0);
  EDCTL(dialog, IDC_SEGMENT_LENGTH, 0, kEditFloat, kNoWidth, &copy->segmentLength, 0);
  CHKCTL(dialog, IDC_REMOVE_NODES, 0, 0,
         reinterpret_cast<uint32_t*>(&copy->removeObsoleteNodes), kRemoveNodesBit, 0);
  EDCTL(dialog, IDC_TOLERANCE, 0, kEditFloat, kNoWidth, &copy->tolerance, 0);
}

}  // namespace

// Runs the dialog to its end and finishes the command; the working copy
// lives for this call only.
int32_t EditExplodeOptions(void* moduleInstance) {
  ExplodeOptions copy = explodeOptions;
  DialogHandle dialog = DefDlg(kExplodeTemplate, 0, 0, nullptr, 0, 0);
  BindExplodeControls(dialog, &copy);
  if (XPDlog(dialog, moduleInstance, 0) == IDC_OK) {
    explodeOptions = copy;
    SaveExplodeOptions();
  }
  RelDlg(dialog);
  return CmdEnd();
}
