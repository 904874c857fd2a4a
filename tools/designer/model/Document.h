// The designer's document: one form description opened for design, without any widget. Its
// components are read in design state (so the pins' design-time rules hold, and the clock sends
// 0), and everything the designer shows is asked of the framework itself: the pins a component
// publishes (the pins' own listing), the live links, the names still pending (the link
// diagnostics), and why a link is refused (CheckLink). Every edit goes through the framework the
// way code would (a link is made by the sink's Connect), can be undone and redone, and changes
// nothing when it is refused.
//
// Saving loses nothing: the description is written to a temporary file that then replaces the
// old one; a file changed on disk since it was opened is not overwritten unless asked; a name
// still pending is stored as it was read (never as "(Disconnected)") unless the user removed
// it; and a save that would drop a stored name the user did not remove says which first.
//
// Components and pins are named as the description names them ("Clock1", "Clock1.Output",
// "Mixer1.Inputs._Pin0"): an undo or redo reads the form again, and names outlive the objects.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <plexa/pins/Diagnostics.h>
#include <plexa/pins/LinkCheck.h>
#include <plexa/platform/core/Component.h>
#include <plexa/platform/core/Errors.h>

namespace plexa {
class TPXPin;
class TPXSourcePin;
class TPXSinkPin;
}  // namespace plexa

namespace designer {

enum class TFormat { Text, Binary };

// A description that cannot be opened: where (Line and Column from 1 in a text description, 0
// in a binary one; Offset the byte in a binary one, -1 when not known) and why.
class EOpenError : public std::exception {
 public:
  EOpenError(std::string File, int32_t Line, int32_t Column, int64_t Offset, std::string Reason);
  const char* what() const noexcept override { return FMessage.c_str(); }
  const std::string& File() const { return FFile; }
  int32_t Line() const { return FLine; }
  int32_t Column() const { return FColumn; }
  const std::string& Reason() const { return FReason; }

 private:
  std::string FFile;
  int32_t FLine, FColumn;
  int64_t FOffset;
  std::string FReason;
  std::string FMessage;  // "FILE:LINE:COLUMN: reason", or "FILE: reason (at byte N)"
};

struct TPinInfo {
  std::string Entry;  // as the pins list it: "Output", "Inputs._Pin2"
  std::string Path;   // "Clock1.Output"
  std::string Group;  // the pin list property of an entry of a list ("Inputs"), else empty
  bool IsSource = false, IsSink = false;
  plexa::TPXPin* Pin = nullptr;
};

struct TPinListInfo {
  std::string Property;  // "Inputs"
  int32_t Count = 0;
};

struct TComponentInfo {
  std::string Name, ClassName;
  cp::TComponent* Component = nullptr;
  bool IsControl = false;   // placed by Left and Top on its parent (else a design position)
  bool HasPosition = false;  // stores a position other than 0, 0
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;  // Width and Height of controls only
  std::vector<TPinInfo> Pins;
  std::vector<TPinListInfo> PinLists;
};

struct TLinkInfo {
  std::string Source, Sink;  // path names; qualified with the root of a pin on another root
  std::string Stream;        // the stream type's name, or its GUID
  plexa::TPXSourcePin* SourcePin = nullptr;
  plexa::TPXSinkPin* SinkPin = nullptr;
};

// A pending name as the window lists it: the diagnostics' entry and a line that says it.
struct TPendingName {
  plexa::TPXPendingLink Entry;
  bool WantsSource = false;  // the holder is a sink waiting for a source (else for a sink)
  std::string Description;   // "Form1: Label1.Input waits for source Clok1.Output"
};

struct TPropertyInfo {
  std::string Path;   // "Caption", "Font.Height", "Inputs.Count"
  std::string Kind;   // "integer", "boolean", "enumeration", "set", "float", "string",
                      // "event", "component", "int64"
  std::string Value;  // as the editor shows and takes it
  std::vector<std::string> Choices;  // enumeration and set members, integer names (colours)
  bool ReadOnly = false;
};

enum class TOutcome {
  Done,     // the edit was made (and can be undone)
  Refused,  // nothing changed; Message says why
  Ask,      // nothing changed yet: the edit would replace something (Message); repeat it with
            // the confirmation to make it
};

struct TEditResult {
  TOutcome Outcome = TOutcome::Refused;
  std::string Message;
  explicit operator bool() const { return Outcome == TOutcome::Done; }
};

// A stored name that a save would not write although no edit of the user removed it.
struct TDroppedName {
  std::string HolderPin;  // "Label1.Input", as it was named when the file was read
  std::string Name;       // the stored name of the other end
};

struct TSaveOptions {
  bool OverwriteChangedFile = false;  // the file changed on disk since it was read or saved
  bool DropNames = false;             // the save may drop the names NamesASaveWouldDrop lists
};

struct TSaveResult {
  TOutcome Outcome = TOutcome::Refused;  // Ask: see ChangedOnDisk and Dropped
  std::string Message;
  bool ChangedOnDisk = false;
  std::vector<TDroppedName> Dropped;
  explicit operator bool() const { return Outcome == TOutcome::Done; }
};

class TDesignDocument {
 public:
  // Needs the forms layer and the pin framework started, the component classes of the form
  // registered, and no widget set installed (a form being designed is never shown, and none of
  // its timers runs). Raises EOpenError.
  static std::unique_ptr<TDesignDocument> OpenFile(const std::string& Path);
  // Data: a text or binary description; Shown names it in messages and is the file Save writes
  // when it is not given another.
  static std::unique_ptr<TDesignDocument> OpenData(std::string_view Data, const std::string& Shown);
  ~TDesignDocument();
  TDesignDocument(const TDesignDocument&) = delete;
  TDesignDocument& operator=(const TDesignDocument&) = delete;

  cp::TComponent* Root() const { return FRoot; }
  const std::string& FileName() const { return FFileName; }
  TFormat Format() const { return FFormat; }
  // Rises with every change of the form (edits, undo, redo): a view compares it.
  uint64_t Generation() const { return FGeneration; }

  // What the form holds, in the order of the root's components.
  std::vector<TComponentInfo> Components() const;
  std::vector<TLinkInfo> Links() const;
  std::vector<TPendingName> PendingNames() const;
  cp::TComponent* FindComponent(std::string_view Name) const;
  plexa::TPXPin* FindPin(std::string_view Path) const;
  std::string PathOf(plexa::TPXPin* Pin) const;
  // Whether and why the pins of the two paths can be linked.
  plexa::TPXLinkCheck CheckLink(std::string_view A, std::string_view B) const;
  // The paths of the pins that the pin of Path could be linked with now (replacing a sink's
  // current link included).
  std::vector<std::string> LinkTargets(std::string_view Path) const;
  // The published classes a component can be added of: registered component classes that are
  // neither forms nor data modules, by name.
  static std::vector<std::string> ComponentClasses();

  // Edits.
  // Links the pins of the two paths through the sink's Connect. A sink that has another source
  // is linked only with Replace (else the answer is Ask). Linking a sink that waits for a stored
  // name replaces that name.
  TEditResult Link(std::string_view A, std::string_view B, bool Replace = false);
  // Drops the link of the sink pin of SinkPath.
  TEditResult Unlink(std::string_view SinkPath);
  // A component of ClassName at Left, Top, named as the platform names new components.
  TEditResult AddComponent(std::string_view ClassName, int32_t Left, int32_t Top,
                           std::string* NewName = nullptr);
  // Frees the component; its links go with it.
  TEditResult DeleteComponent(std::string_view Name);
  // The pending names that name a pin of the component named Name.
  std::vector<TPendingName> PendingNamesNaming(std::string_view Name) const;
  // Renames; live links follow. With RetargetPending the pending names that named the old name
  // name the new one.
  TEditResult Rename(std::string_view Old, std::string_view New, bool RetargetPending);
  std::vector<TPropertyInfo> Properties(std::string_view Component) const;
  // Sets a published property from its text (see TPropertyInfo); "Name" renames.
  TEditResult SetProperty(std::string_view Component, std::string_view Path, std::string_view Value);
  TEditResult SetPinListCount(std::string_view Component, std::string_view List, int32_t Count);
  TEditResult Move(std::string_view Component, int32_t Left, int32_t Top);
  // Forgets the pending name (the waiting pin keeps its links).
  TEditResult RemovePendingName(std::string_view HolderPath, std::string_view Awaited);
  // Replaces the pending name by a link to the pin of TargetPath.
  TEditResult RepairPendingName(std::string_view HolderPath, std::string_view Awaited,
                                std::string_view TargetPath);

  bool CanUndo() const;
  bool CanRedo() const;
  std::string UndoLabel() const;
  std::string RedoLabel() const;
  bool Undo();
  bool Redo();
  // Whether the form differs from the file as last read or saved.
  bool Modified() const;

  // The description as Save would write it.
  std::vector<uint8_t> DescriptionBytes() const;
  // The description written afresh from the components as they stand: the same bytes as
  // DescriptionBytes after every edit, undo and redo.
  std::vector<uint8_t> WriteForm() const;
  std::string DescriptionText() const;
  // The description without its events, for showing the form live: the handlers they name are
  // the program's.
  std::vector<uint8_t> RunBytes() const;
  std::vector<TDroppedName> NamesASaveWouldDrop() const;
  // Whether the file read (or last saved) differs from what is on disk now.
  bool ChangedOnDisk() const;
  // Writes the description to Path (empty: FileName) in Format, through a temporary file that
  // replaces it. Asks (and writes nothing) when the file changed on disk, or when names would
  // be dropped, unless Options allow it. On success, Path and Format are the document's.
  TSaveResult Save(const std::string& Path, TFormat Format, const TSaveOptions& Options = {});

 private:
  struct TState;
  struct TRecord;
  struct TStep;
  TDesignDocument() = default;
  void Open(std::string_view Data);

  // Reads State into a new root in place of the current one.
  void Restore(const std::shared_ptr<const TState>& State);
  void ReadRoot(const std::vector<uint8_t>& Bytes, const std::string* Text);
  void FreeRoot();
  std::shared_ptr<const TState> Capture() const;
  // An edit: Body changes the form and answers the result; Subject tells which stored names it
  // means to drop. A refused or failed edit leaves the form as it was.
  struct TSubject;
  template <class F>
  TEditResult Edit(const std::string& Label, F&& Body);
  enum class TCommit { Made, Unchanged, Undone };  // Undone: a read of the form undoes it
  TCommit Commit(const std::string& Label, const TSubject& Subject);
  void RevertTo(const std::shared_ptr<const TState>& State);
  uint32_t UidOf(const cp::TComponent* C) const;
  void NoteRemovals(const TState& Before, const TState& After, const TSubject* Subject);
  // Undoes (Back) or redoes step S: the form and the names edits have removed as they were.
  void Go(const TStep& S, bool Back);
  std::vector<TRecord> FileRecords(std::span<const uint8_t> Bytes, const TState& State) const;
  void RememberOrder(std::span<const uint8_t> Bytes);

  std::string FFileName;
  TFormat FFormat = TFormat::Text;
  std::string FStoredClassName;
  bool FDataModule = false;
  cp::TComponent* FRoot = nullptr;
  uint64_t FGeneration = 0;

  // Components by a number that stays theirs through renames, undo and redo.
  struct TUids;
  std::unique_ptr<TUids> FUids;
  std::shared_ptr<const TState> FCurrent;  // the state of the form now
  std::shared_ptr<const TState> FSaved;    // the state last read from or written to the file
  std::vector<TStep> FSteps;               // undo history; the first FDone are done
  size_t FDone = 0;

  // The stored names of the file (as read or last saved), and those edits removed since.
  std::vector<TRecord> FFileNames;
  std::vector<TRecord> FRemoved;
  // The order in which the file stores each source pin's sink names, by holder pin.
  struct TOrders;
  std::unique_ptr<TOrders> FOrders;
  std::vector<uint8_t> FDiskBytes;  // the file's content as read or last saved
  bool FHaveDisk = false;
};

}  // namespace designer
