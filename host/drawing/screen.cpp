// The screen: the stand-in host shows nothing, but with trace on it says
// every drawing call in the transcript. With trace off these calls cost a
// test and a return, since the import draws every entity it appends.
#include "host/base/error.h"
#include "host/base/text.h"
#include "host/base/transcript.h"
#include "host/drawing/drawing.h"
#include "host/drawing/store.h"
#include "shell/host.h"

namespace {

void SayDrawn(const char* what, const EntityHeader* record) {
  if (!record) SessionError(std::string(what) + "of a null record");
  Say(what + DescribeEntity(record));
}

}  // namespace

XPHOST void XPCALL EDraw(const EntityHeader* record) {
  if (!CurrentSettings().trace) return;
  SayDrawn("draw ", record);
}

XPHOST void XPCALL EUndraw(const EntityHeader* record) {
  if (!CurrentSettings().trace) return;
  SayDrawn("undraw ", record);
}

XPHOST void XPCALL DLine2(const Line2* line) {
  if (!CurrentSettings().trace) return;
  if (!line) SessionError("rubber of a null line");
  Say("rubber " + FloatText(line->from.x) + " " + FloatText(line->from.y) +
      " " + FloatText(line->to.x) + " " + FloatText(line->to.y));
}
