// The module's registration, the dispatch of commands by name and slot,
// and the check that every handler returns the result of its last host
// call.
#include <string>
#include <vector>

#include "host/base/error.h"
#include "host/base/text.h"
#include "host/base/transcript.h"
#include "host/commands/commands.h"
#include "host/commands/running.h"
#include "shell/command_block.h"
#include "shell/host.h"

namespace {

// What the host fills into the registration record.
constexpr uint32_t kHostVersion = 700;
// The main window the host names; the module never uses it.
char hostWindowToken;

// A names list longer than this, or a name longer, is taken as unended.
constexpr size_t kMaxCommands = 64;
constexpr size_t kMaxNameLength = 64;

// Compared case for case with an unquoted word, so "INFO" is looked up among the registered names
// instead.
const char kInfoName[] = "info";

// names[i] belongs to handlers[i + 1], since slot 0 has no name. A null block means that nothing
// is registered.
struct Registration {
  CommandBlock* block = nullptr;
  std::vector<std::string> names;
  std::vector<CommandHandler> handlers;  // slot 0 the information entry
  EventHook hook = nullptr;
};

Registration registration;

// The names of the list, each within kMaxNameLength; false when the list
// does not end within kMaxCommands names.
bool ReadNames(const char* list, std::vector<std::string>* names) {
  const char* p = list;
  // The names lie back to back, each with its own NUL, and an empty one ends the list: "A\0B\0\0"
  // gives A and B. The loop runs one pass more than kMaxCommands, so that a list of exactly 64
  // names still reaches its empty end; a 65th name makes it false.
  for (size_t n = 0; n <= kMaxCommands; ++n) {
    size_t length = 0;
    while (length <= kMaxNameLength && p[length] != '\0') ++length;
    if (length > kMaxNameLength) return false;
    if (length == 0) return true;
    names->emplace_back(p, length);
    p += length + 1;
  }
  return false;
}

// Slot 0 and one slot for each name must be set, and the slot after them null: with 2 names, slots
// 0 to 2 are set and slot 3 is null.
void CheckHandlers(const CommandHandler* table, size_t names) {
  if (!table) SessionError("XPRegCmd: no handler table");
  if (!table[0]) SessionError("XPRegCmd: slot 0 (the information entry) is null");
  for (size_t i = 1; i <= names; ++i) {
    if (!table[i]) {
      SessionError("XPRegCmd: slot " + std::to_string(i) + " is null but " + std::to_string(names) +
                   " names are listed");
    }
  }
  if (table[names + 1]) {
    SessionError("XPRegCmd: the handler table has no null after slot " + std::to_string(names));
  }
}

void SayRegistered(const std::vector<std::string>& names) {
  std::string line = "registered";
  for (const std::string& name : names) line += " " + name;
  Say(line);
}

int FindCommand(const std::string& name) {
  for (size_t i = 0; i < registration.names.size(); ++i) {
    if (SameNoCase(registration.names[i], name)) return static_cast<int>(i);
  }
  return -1;
}

std::string RegisteredNames() {
  std::string names;
  for (const std::string& name : registration.names) names += (names.empty() ? "" : " ") + name;
  return names;
}

// Called directly and not through RunHandler, so it does not count as a running command, and its
// result is held to 0 and not to that of a host call.
void RunInformationEntry() {
  int32_t result = registration.handlers[0]();
  if (result != 0) {
    SessionError("the information entry returned " + HexWord(static_cast<uint32_t>(result)) +
                 " instead of 0");
  }
}

}  // namespace

XPHOST int32_t XPCALL XPRegCmd(CommandBlock* block) {
  if (!block) SessionError("XPRegCmd without a registration record");
  std::vector<std::string> names;
  if (!block->commandNames || !ReadNames(block->commandNames, &names)) {
    SessionError("XPRegCmd: the names list does not end with an empty name");
  }
  CheckHandlers(block->commandHandlers, names.size());
  if (!block->eventHook) SessionError("XPRegCmd: no event hook");
  // Stored only once the names, the table and the hook have passed their checks. Names and
  // handlers are kept as copies, the block as the module's own pointer, which XPUnregCmd compares.
  registration.block = block;
  registration.names = names;
  registration.handlers.assign(block->commandHandlers, block->commandHandlers + names.size() + 1);
  registration.hook = block->eventHook;
  block->hostVersion = kHostVersion;
  block->hostWindow = &hostWindowToken;
  SayRegistered(names);
  return 1;
}

XPHOST int32_t XPCALL XPUnregCmd(CommandBlock* block) {
  if (!registration.block) SessionError("XPUnregCmd with nothing registered");
  if (block != registration.block)
    SessionError("XPUnregCmd with another record than the registered one");
  registration = Registration();
  // A running command may hold a pointer to the module's open request, which must not be used once
  // the module has gone.
  DropRunningCommand();
  Say("unregistered");
  return 1;
}

void SendEvent(int32_t code) {
  if (!registration.hook) SessionError("no module is registered to receive events");
  registration.hook(code);
}

void StartCommand(const std::string& name, bool quoted) {
  if (!registration.block) SessionError("no module is registered");
  // An open input is tested first: it belongs to a command that also runs, and this message says
  // more.
  if (InputOpen()) SessionError("command " + name + " started while an input is still open");
  if (CommandRunning()) SessionError("command " + name + " started while another runs");
  // Quoting the word reaches a module command that is itself named info.
  if (!quoted && name == kInfoName) {
    RunInformationEntry();
    return;
  }
  int index = FindCommand(name);
  if (index < 0) {
    SessionError("unknown command " + Quote(name) + " (registered: " + RegisteredNames() + ")");
  }
  RunHandler(registration.names[index], registration.handlers[index + 1]);
}
