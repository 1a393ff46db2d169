// ISO and ISOM: the two commands that start an import, one through the
// host's file dialog, one through a typed file name (for macros).
#include <cstring>

#include "import/engine.h"
#include "records/requests.h"
#include "shell/command_block.h"
#include "shell/host.h"

int32_t XPCALL IsomFileEntered(int32_t endFlag, int32_t unused1, int32_t unused2);

namespace {

const char kDialogTitle[] = "Import ISO file";
const char kFileType[] = "ISO";
const char kFilter[] = "All files\0*.*\0";  // the closing NUL ends the list
const char kActionText[] = "Load";
const char kFileNamePrompt[] = "Filename: ";

// What the host may write as a path: the size the file dialog is told
// (hostValue1, hostValue2), and the typed name goes here too. A path
// reaches isoFileName only when it fits there whole (SetIsoFileName).
constexpr uint32_t kHostPathSize = 4096;
char enteredPath[kHostPathSize];

uint32_t auxResult = 0;  // the file dialog's; never read

const char* const fileNamePrompt = kFileNamePrompt;

constexpr uint32_t kIsomFlags = 0x00080000;
constexpr uint32_t kIsomDragMode = 1;
constexpr uint32_t kHostValue3 = 1;

OpenFileRequest MakeOpenFileRequest() {
  OpenFileRequest request = {};
  request.path = enteredPath;
  request.auxResult = &auxResult;
  request.fileType = kFileType;
  request.filter = kFilter;
  request.hostValue1 = kHostPathSize;
  request.hostValue2 = kHostPathSize;
  request.hostValue3 = kHostValue3;
  request.actionText = kActionText;
  return request;
}

// The file dialog starts from the last path.
void OfferLastPath() {
  memcpy(enteredPath, isoFileName, kIsoFileNameSize);
  enteredPath[kIsoFileNameSize - 1] = '\0';
}

}  // namespace

// The prompt of ISOM; the host writes the typed name into enteredPath.
DataRequest isomRequest = {
    kDataRequestLength, kInputText,  kIsomFlags,      kRequestHostByte,
    enteredPath,        &fileNamePrompt, kIsomDragMode, IsomFileEntered,
    {},
};

int32_t XPCALL IsoCmd(void) {
  OpenFileRequest request = MakeOpenFileRequest();
  OfferLastPath();
  if (GetOpenFN(kDialogTitle, &request) == 0) return CmdEnd();
  if (!SetIsoFileName(enteredPath, kHostPathSize)) return CmdEnd();
  return ImportIsoFile();
}

int32_t XPCALL IsomCmd(void) { return ReqData(&isomRequest); }

int32_t XPCALL IsomFileEntered(int32_t endFlag, int32_t, int32_t) {
  if (endFlag != 0) return CmdEnd();
  if (!SetIsoFileName(enteredPath, kHostPathSize)) return CmdEnd();
  return ImportIsoFile();
}
