// The dialog engine: templates by name, bound controls with a shown state
// of their own, and what the operator does in the open dialog.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where a modal dialog takes the operator's acts from while it is open:
// the session's lines, which the runner hands over.
class DialogActs {
 public:
  // Reads the next act; false when there is none left. `keyword` is its
  // first word (empty when quoted).
  virtual bool Next(std::string* keyword) = 0;
  // Runs the act read last, inside the open dialog.
  virtual void Run() = 0;

 protected:
  ~DialogActs() = default;
};

// The acts of the running session (null: none, a dialog then fails).
void SetDialogActs(DialogActs* acts);

// The name of the dialog the acts go to; empty when none is open.
std::string OpenDialogName();
// Drops every dialog (after a session error, or for a new host state).
void ResetDialogs();

// The operator's acts on the controls of the open dialog, by id. Each is a
// session error when no dialog is open or the control is missing or of
// another kind.
//
// Types the text into an edit field; false when the field refuses it.
bool TypeIntoField(int32_t id, const std::string& text);
void CheckBox(int32_t id, bool on);
void ChooseRadio(int32_t id);
void PickRow(int32_t id, int64_t row);
void ClickButton(int32_t id);
// What every bound control shows, a line each (buttons show nothing).
std::vector<std::string> ShownLines();
