// Every service of the host that the module calls, and the only way it
// reaches the host. On Windows the host program exports them and the module
// imports them from it; elsewhere the stand-in host links them in.
//
// Each line says what the module relies on; nothing more may be assumed.
// Results the module does not examine are still declared as the host gives
// them, since a handler must return the result of the call it ended with.
//
// Texts, in the drawing's records and wherever else the host gives or takes
// them, are 8-bit in the host's ANSI code page (1252); a character that code
// page can't hold stands in a text record as the escape \U+XXXX of its code
// point, which the module copies as it copies any other bytes.
#pragma once

#include <cstdint>

#include "records/entities.h"
#include "records/requests.h"
#include "shell/callconv.h"

struct CommandBlock;

typedef void* DialogHandle;

#if defined(_WIN32) && defined(XP_HOST_IMPLEMENTATION)
#define XPHOST extern "C" __declspec(dllexport)
#elif defined(_WIN32)
#define XPHOST extern "C" __declspec(dllimport)
#else
#define XPHOST extern "C"
#endif

// ---- Commands and input ----------------------------------------------------

// Registers the six commands, the information entry and the event hook.
XPHOST int32_t XPCALL XPRegCmd(CommandBlock* block);
// Withdraws them again.
XPHOST int32_t XPCALL XPUnregCmd(CommandBlock* block);
// Opens a request for input and returns at once; later calls its completion.
// A typed text (kind 2) comes into `answer` whole: at most 4095 characters
// and the NUL.
XPHOST int32_t XPCALL ReqData(DataRequest* request);
// Ends the running command.
XPHOST int32_t XPCALL CmdEnd(void);

// ---- Dialogs ---------------------------------------------------------------

// Creates a dialog from the named template; `init` runs once its controls
// exist. The three zeros and the fifth argument are passed as 0.
XPHOST DialogHandle XPCALL DefDlg(const char* templateName, int32_t zero1,
                                  int32_t zero2, DialogCallback init,
                                  int32_t zero3, int32_t zero4);
// Runs the dialog modally with its template from `moduleInstance`'s
// resources; returns the closing button's id, 1 for OK.
XPHOST int32_t XPCALL XPDlog(DialogHandle dialog, void* moduleInstance,
                             int32_t zero);
// Releases the dialog.
XPHOST void XPCALL RelDlg(DialogHandle dialog);

// Binds edit field `control` to the variable: `type` is one of kEdit*, and
// `width` the most characters the field takes (0: no limit of the module's).
XPHOST void XPCALL EDCTL(DialogHandle dialog, int32_t control, int32_t zero1,
                         int32_t type, int32_t width, void* variable,
                         int32_t zero2);
// Binds a check box: ticked while the `mask` bits of `*word` are set;
// toggling it sets or clears them.
XPHOST void XPCALL CHKCTL(DialogHandle dialog, int32_t control, int32_t zero1,
                          int32_t zero2, uint32_t* word, uint32_t mask,
                          int32_t zero3);
// Binds a radio button: on while `*variable` equals `value`; choosing it
// stores the value.
XPHOST void XPCALL RBCTL(DialogHandle dialog, int32_t control, int32_t zero1,
                         int32_t zero2, int32_t* variable, int32_t value,
                         int32_t zero3);
// Binds a list: `*selected` is the selected row (negative: none), `items`
// the initial rows as a text list, `onSelect` runs after the user selects.
XPHOST void XPCALL LSTCTL(DialogHandle dialog, int32_t control, int32_t zero1,
                          int32_t zero2, int32_t* selected, const char* items,
                          DialogCallback onSelect, int32_t zero3);
// Binds a push button to `onClick`; the dialog stays open.
XPHOST void XPCALL BTNCTL(DialogHandle dialog, int32_t control, int32_t zero1,
                          int32_t zero2, DialogCallback onClick, int32_t zero3);
// Shows one control's variable again in the open dialog.
XPHOST void XPCALL UpdCtl(int32_t control);
// Shows every bound variable again.
XPHOST void XPCALL UpdCtlA(void);
// Empties a list of the open dialog; its selection may change meanwhile.
XPHOST void XPCALL ClrLstStr(int32_t control);
// Appends a row to a list of the open dialog.
XPHOST void XPCALL AddLstStr(int32_t control, const char* text);
// The colour picker: the colour number, negative when cancelled.
XPHOST int32_t XPCALL GetColorNr(void);

// ---- Messages, files, registry, text ---------------------------------------

// Shows a warning and returns when the user has closed it.
XPHOST void XPCALL WarnBox(const char* text);
// A Yes/No question: 6 for Yes.
XPHOST int32_t XPCALL QuestBox(const char* text);
// The file dialog: non-zero when a file was chosen, its path in `path`
// whole (fewer characters than hostValue1 and hostValue2, and the NUL).
XPHOST uint8_t XPCALL GetOpenFN(const char* title, OpenFileRequest* request);
// Reads a stored value into `data`, at most `capacity` bytes; a missing
// value leaves `data` as it was.
XPHOST int32_t XPCALL RMGetValue(RegValueRequest* request);
// Stores `writeLength` bytes of `data`, creating the keys of the path.
XPHOST int32_t XPCALL RMSetValue(RegValueRequest* request);
// The host's text resource `id`; 3053 is the host's registry key path.
XPHOST const char* XPCALL RscAdr(int32_t id);
// Writes the formatted, NUL-terminated text into `out`: at most
// kFormStOutSize (1024) bytes, 1023 characters and the NUL.
XPHOST void XPCALL FormSt(const FormatSpec* spec, char* out);
// 1 while Shift is held, else 0.
XPHOST uint8_t XPCALL QKeyShift(void);
// Non-zero while Ctrl is held.
XPHOST uint8_t XPCALL QKeyCtrl(void);
// State of the drawing aids; bit 3 (8) set while ortho mode is on.
XPHOST uint32_t XPCALL UpdGrid(void);
// Makes the point the cursor origin for the next input.
XPHOST void XPCALL NewCsrOrg(float x, float y);

// ---- Drawing database ------------------------------------------------------

// Appends a copy of the record; returns the copy, never null.
XPHOST EntityHeader* XPCALL DLApnd(int32_t zero, const EntityHeader* record);
// Calls `callback` for each entity that `mask` selects (kScan*), with
// `userData` as its third argument, while it returns 0. The callback may
// clone the entity it is given, resize and delete the records it appended,
// and take back the entity's erasure (as EXPL does): the scan goes on with
// the next entity that stood in the drawing when it began, visiting each of
// them once and none of the records appended meanwhile.
XPHOST int32_t XPCALL DLScan(int32_t zero1, ScanCallback callback,
                             uint32_t mask, void* userData, int32_t zero2);
// Erases the entity and appends a copy of it; returns the copy. The erased
// entity stays where it is: it may still be read, drawn and unerased.
XPHOST EntityHeader* XPCALL DLClone(EntityHeader* entity);
// Returns the record's new address, never null: the stored record at the
// new length, contents kept up to the smaller length. The old address must
// not be used again.
XPHOST EntityHeader* XPCALL DLResize(EntityHeader* record, uint32_t length);
// Removes a stored record.
XPHOST void XPCALL DLDelete(EntityHeader* record);
// Takes back the erasure of a stored entity.
XPHOST void XPCALL DLUnErase(EntityHeader* entity);
// Starts an undo step for the changes that follow.
XPHOST void XPCALL MarkUndo(void);
// Starts an undo step for the entities appended after it.
XPHOST void XPCALL MarkUndoAdd(void);
// Fills the header attributes from the drawing's current settings; keeps
// `length`, `kind` and the geometry.
XPHOST void XPCALL GetCStuff(EntityHeader* record);
// The drawing header.
XPHOST DrawingHeader* XPCALL GetHeaderAdr(void);
// Non-zero when the layer is frozen.
XPHOST uint8_t XPCALL AskLayerFrozen(int32_t layer);

// ---- Screen ----------------------------------------------------------------

// Draws a record's image: a stored one or a buffer of the module's.
XPHOST void XPCALL EDraw(const EntityHeader* record);
// Erases a record's image.
XPHOST void XPCALL EUndraw(const EntityHeader* record);
// Draws a temporary line.
XPHOST void XPCALL DLine2(const Line2* line);

// ---- Geometry --------------------------------------------------------------
// Angles grow counter-clockwise, in the one unit of Angle, ANorm, PConv and
// the arc record.

// Direction of point 2 seen from point 1, within one full turn.
XPHOST float XPCALL Angle(float x1, float y1, float x2, float y2);
// Distance of two points.
XPHOST float XPCALL Dist2P(float x1, float y1, float x2, float y2);
// Distance of the point from the line; a signed result counts by its size.
XPHOST float XPCALL DistP2L(float x, float y, const Line2* line);
// Intersections of two circles, written into `out`; their number 0, 1 or 2.
// Two may be one point once rounded to f32.
XPHOST int32_t XPCALL IntCC2(const Circle2* c1, const Circle2* c2, Point* out);
// The angle brought into one full turn, not negative.
XPHOST float XPCALL ANorm(float angle);
// Writes the point at distance `r` from the centre in direction `angle`.
XPHOST void XPCALL PConv(float cx, float cy, float r, float angle, Point* out);
// Writes the point at parameter t (0 the start, 1 the end); 0 on failure.
XPHOST int32_t XPCALL ECalPt2(const EntityHeader* entity, float t, Point* out);
// Class bits; 0x80: closed.
XPHOST uint32_t XPCALL EClass(const EntityHeader* entity);
// Class bits; 0x10: ECalPt2 and EInfoLength serve it.
XPHOST uint32_t XPCALL EClassH(const EntityHeader* entity);
// The entity's length in drawing units.
XPHOST float XPCALL EInfoLength(const EntityHeader* entity);
// Non-zero when the two points coincide.
XPHOST int32_t XPCALL FNSame2(const Point* a, const Point* b);

enum : uint32_t {
  kClassClosed = 0x80,     // EClass
  kClassSampled = 0x10,    // EClassH
  kGridOrtho = 0x08,       // UpdGrid
};
constexpr int32_t kAnswerYes = 6;
constexpr uint32_t kFormStOutSize = 1024;  // FormSt, the NUL included
