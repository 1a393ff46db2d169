// The label merge of NCPOINT: every text object standing at the labelled
// point (an imported block's line number, most often) is put in front of
// the label, "TEXT: LABEL", in the order the scan finds them.
#include "label/ncpoint.h"

#include <cassert>
#include <cstring>

#include "records/text_record.h"
#include "shell/host.h"

namespace {

// A label this long takes no further texts.
constexpr uint32_t kLabelFullAt = 1000;
// The most characters the label holds: its buffer less the NUL.
constexpr uint32_t kLabelMaxChars = kTextCapacity - 1;
const char kPrefixSeparator[] = ": ";

// Characters of the text in `record` up to its NUL, counting no byte past
// the record's own length: a stored text may lack a NUL within it. The
// caller guarantees that the record holds the text's head.
uint32_t StoredTextLength(const TextEntity* record) {
  assert(RecordHolds(&record->head, kTextHeadLength));
  uint32_t room = record->head.length - kTextHeadLength;
  const void* nul = memchr(record->text, '\0', room);
  return nul ? static_cast<uint32_t>(static_cast<const char*>(nul) - record->text)
             : room;
}

uint32_t LabelChars() {
  const void* nul = memchr(textRecord.text, '\0', kLabelMaxChars);
  return nul ? static_cast<uint32_t>(static_cast<const char*>(nul) - textRecord.text)
             : kLabelMaxChars;
}

// Appends at most `count` characters at *at, never past kLabelMaxChars;
// the caller guarantees that *at is not past it already.
void AppendBounded(char* out, uint32_t* at, const char* from, uint32_t count) {
  assert(*at <= kLabelMaxChars);
  uint32_t room = kLabelMaxChars - *at;
  uint32_t n = count < room ? count : room;
  memcpy(out + *at, from, n);
  *at += n;
}

// The label becomes "TEXT: LABEL", cut at kLabelMaxChars. The old label is
// copied first, since the new one is built in its place.
void PutInFront(const TextEntity* found) {
  char oldLabel[kTextCapacity];
  uint32_t oldChars = LabelChars();
  memcpy(oldLabel, textRecord.text, oldChars);
  uint32_t at = 0;
  AppendBounded(textRecord.text, &at, found->text, StoredTextLength(found));
  AppendBounded(textRecord.text, &at, kPrefixSeparator, sizeof(kPrefixSeparator) - 1);
  AppendBounded(textRecord.text, &at, oldLabel, oldChars);
  textRecord.text[at] = '\0';
  textRecord.head.length = TextLength(at);
}

}  // namespace

int32_t XPCALL PrefixTextsAtPoint(int32_t /*unused*/, EntityHeader* entity,
                                  void* userData) {
  if (AskLayerFrozen(entity->layer) != 0) return 0;
  if (entity->kind != kKindText || !RecordHolds(entity, kTextHeadLength)) return 0;
  auto found = reinterpret_cast<const TextEntity*>(entity);
  if (FNSame2(&found->position, static_cast<const Point*>(userData)) == 0) return 0;
  if (LabelChars() >= kLabelFullAt) return 0;
  PutInFront(found);
  return 0;
}
