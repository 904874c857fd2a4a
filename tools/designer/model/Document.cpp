/*
 * Keeps a form open for editing: reads it from text or binary, changes the live components, undoes
 * and redoes, and writes it back with the link names that could not be resolved. An edit runs
 * against the live root inside Edit; Commit then describes the form, reads that description back
 * into a new root and records both states as a step. Component and pin pointers therefore die with
 * a committed edit, an undo or a redo, and only names and the document's own numbers carry over.
 * Save compares the names the file stored with those still held or removed on purpose, and asks
 * before others are lost.
 */
#include "Document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include <plexa/pins/NameList.h>
#include <plexa/pins/Naming.h>
#include <plexa/pins/PinList.h>
#include <plexa/pins/Registries.h>
#include <plexa/pins/SinkPin.h>
#include <plexa/pins/SourcePin.h>
#include <plexa/platform/core/Text.h>
#include <plexa/platform/forms/Controls.h>
#include <plexa/platform/forms/Design.h>
#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/streaming/FormStreaming.h>

#include "FormOutline.h"
#include "FormTree.h"
#include "Properties.h"

namespace designer {

using plexa::TPXPin;
using plexa::TPXPinList;
using plexa::TPXSinkPin;
using plexa::TPXSourcePin;

EOpenError::EOpenError(std::string File, int32_t Line, int32_t Column, int64_t Offset,
                       std::string Reason)
    : FFile(std::move(File)), FLine(Line), FColumn(Column), FOffset(Offset),
      FReason(std::move(Reason)) {
  if (FLine > 0)
    FMessage = FFile + ":" + std::to_string(FLine) + ":" + std::to_string(FColumn) + ": " + FReason;
  else if (FOffset >= 0)
    FMessage = FFile + ": " + FReason + " (at byte " + std::to_string(FOffset) + ")";
  else
    FMessage = FFile + ": " + FReason;
}

// One stored name: the pin that stores it (by its component's number) and the other end, a
// pin of this form when the name is a live link within it, else the name's text.
struct TDesignDocument::TRecord {
  // A number from UidOf. Numbers start at 1, so 0 means that the holder is no component the form
  // has, which FileRecords can leave behind.
  uint32_t Holder = 0;
  std::string HolderEntry;  // "Input", "Pins._Pin0"
  bool HolderIsSink = false;
  // Decides what identifies the other end: Target and TargetEntry when true, Text when false.
  bool Live = false;
  uint32_t Target = 0;
  std::string TargetEntry;
  // Frozen when the record is made: after a rename it still shows the old name. It serves messages
  // and the matching in FileRecords, while IdentityKey leaves it out.
  std::string HolderText;  // "Label1.Input", when the record was made
  std::string Text;        // the stored name, when the record was made
};

// A state of the form: its description (pending names kept), the numbers of its components and
// the names it stores.
struct TDesignDocument::TState {
  std::vector<uint8_t> Bytes;
  std::vector<uint8_t> ReadFrom;  // what a read takes to give the form, when not Bytes
  // Restore looks the names up in the freshly read form and gives the new objects their old
  // numbers.
  std::vector<std::pair<std::string, uint32_t>> Uids;
  std::vector<TRecord> Records;
};

// The After of one step and the Before of the next are the same object, not equal copies. Modified
// relies on this when it compares pointers.
struct TDesignDocument::TStep {
  std::string Label;
  std::shared_ptr<const TState> Before, After;
  // The names edits had removed before and after the step, while the file is the one they
  // were counted against (a save makes them unknown): an undo gives back the step's removals.
  std::optional<std::vector<TRecord>> RemovedBefore, RemovedAfter;
};

// Numbers components so that records survive renames and re-reads, where names and addresses
// change. Next keeps counting when the root is freed, so a number is not handed out twice.
struct TDesignDocument::TUids {
  std::unordered_map<const cp::TComponent*, uint32_t> Of;
  uint32_t Next = 1;
};

// Filled by RememberOrder from the stored description and read by Capture, which needs it to put
// pending names back between the live ones.
struct TDesignDocument::TOrders {
  // "uid entry" -> the sink names in the order the description stores them
  std::map<std::pair<uint32_t, std::string>, std::vector<std::string>> Of;
};

// What an edit means to drop: the stored names of these components and pins.
struct TDesignDocument::TSubject {
  std::vector<uint32_t> Components;
  std::vector<std::pair<uint32_t, std::string>> Pins;

  // A listed component covers all its pins; a listed pin covers just itself.
  bool Covers(uint32_t C, const std::string& Entry) const {
    return std::find(Components.begin(), Components.end(), C) != Components.end() ||
           std::find(Pins.begin(), Pins.end(), std::make_pair(C, Entry)) != Pins.end();
  }
  // A live link counts from both ends. Deleting Clock1 thus also covers the name "Clock1.Output"
  // that Mixer1 stores. A pending name has no target and counts from its holder only.
  bool Matches(const TRecord& R) const {
    return Covers(R.Holder, R.HolderEntry) || (R.Live && Covers(R.Target, R.TargetEntry));
  }
};

namespace {

// Data shorter than four bytes, the empty input included, compares unequal and is treated as text.
bool IsBinary(std::string_view Data) { return Data.substr(0, 4) == "TPF0"; }

// The component part of a path and the rest.
std::pair<std::string_view, std::string_view> SplitPath(std::string_view Path) {
  // Cuts at the first dot, because an entry can hold dots itself: "Mixer1.Inputs._Pin0" gives
  // "Mixer1" and "Inputs._Pin0". Without a dot the rest is empty, which FindPin answers with null.
  const size_t Dot = Path.find('.');
  if (Dot == std::string_view::npos) return {Path, {}};
  return {Path.substr(0, Dot), Path.substr(Dot + 1)};
}

struct TEntry {
  std::string Name;
  TPXPin* Pin;
};

// Lists a component's pins under their entry names. Pins inside a pin list come with a dotted name
// such as "Inputs._Pin0", and callers tell them apart by that dot.
std::vector<TEntry> PinEntries(cp::TComponent* C) {
  cp::TStringList L;
  plexa::ListPinProperties(C, "TPXPin", L, true);
  std::vector<TEntry> Out;
  for (int32_t I = 0; I < L.Count(); ++I)
    if (auto* P = dynamic_cast<TPXPin*>(L.Objects(I))) Out.push_back({L.Strings(I), P});
  return Out;
}

struct TListProperty {
  std::string Name;
  TPXPinList* List;
};

std::vector<TListProperty> PinLists(cp::TComponent* C) {
  std::vector<TListProperty> Out;
  try {
    for (const cp::TPropInfo* P : cp::GetPropInfos(C->ClassType()))
      if (P->Kind == cp::tkClass && P->IsReadable())
        if (auto* L = dynamic_cast<TPXPinList*>(cp::GetObjectProp(*C, *P)))
          Out.push_back({P->Name, L});
  } catch (const std::exception&) {
    // A failing getter lists no more, as the pins' own listing does.
  }
  return Out;
}

// The root and its components, in the root's order.
std::vector<cp::TComponent*> Members(cp::TComponent* Root) {
  std::vector<cp::TComponent*> Out{Root};
  for (int32_t I = 0; I < Root->ComponentCount(); ++I) Out.push_back(Root->Components(I));
  return Out;
}

// A stream name set on the sink wins. Otherwise the first type the source registered that the sink
// supports is taken, shown as its GUID when no name is registered for it. No common type gives the
// empty text.
std::string StreamLabel(TPXSourcePin* Source, TPXSinkPin* Sink) {
  if (!Sink->SourceStreamName.empty()) return Sink->SourceStreamName;
  for (int32_t I = 0; I < Source->StreamTypes->Count(); ++I) {
    const cp::TGUID T = Source->StreamTypes->StreamTypeAt(I);
    if (TPXPin::Supports(Sink, T)) {
      std::string Name = plexa::LookupStreamName(T);
      return Name.empty() ? T.ToString() : Name;
    }
  }
  return {};
}

// The order of names to store for a source pin: its live links in link order, with its
// pending names where the description had them (else after them).
std::vector<std::string> MergedNames(const std::vector<std::string>& Live,
                                     const std::vector<std::string>& Pending,
                                     const std::vector<std::string>* Remembered) {
  std::vector<std::string> Out;
  // Example: Live {A, B, C}, Pending {X}, Remembered {B, X, A}. B emits A and B, X follows, the
  // remembered A is already out, and C comes at the end: A, B, X, C.
  std::vector<bool> PendingDone(Pending.size(), false), LiveDone(Live.size(), false);
  size_t NextLive = 0;
  auto EmitLiveUpTo = [&](size_t I) {
    for (; NextLive <= I; ++NextLive)
      if (!LiveDone[NextLive]) {
        LiveDone[NextLive] = true;
        Out.push_back(Live[NextLive]);
      }
  };
  if (Remembered)
    for (const std::string& Name : *Remembered) {
      // The done flag lets each pending entry out once; a second mention of the same name falls
      // through to the live names.
      auto P = std::find(Pending.begin(), Pending.end(), Name);
      if (P != Pending.end() && !PendingDone[P - Pending.begin()]) {
        PendingDone[P - Pending.begin()] = true;
        Out.push_back(Name);
        continue;
      }
      auto L = std::find(Live.begin(), Live.end(), Name);
      if (L != Live.end()) EmitLiveUpTo(static_cast<size_t>(L - Live.begin()));
    }
  // Links made since the order was remembered come here. The test for empty keeps size() - 1 from
  // wrapping around.
  if (!Live.empty()) EmitLiveUpTo(Live.size() - 1);
  // Pending names the remembered order does not mention go last rather than being lost.
  for (size_t I = 0; I < Pending.size(); ++I)
    if (!PendingDone[I]) Out.push_back(Pending[I]);
  return Out;
}

void WriteNameList(cp::TWriter& W, const std::vector<std::string>& Names) {
  W.WriteListBegin();
  for (const std::string& N : Names) W.WriteIdent(N);
  W.WriteListEnd();
}

// Reads errno at the moment of the call, so it has to run before a close or unlink can change the
// value.
std::string ErrnoText() { return std::strerror(errno); }

// On failure Error holds the reason and Data may hold a partial content, so callers must look at
// the result first. An interrupted read is repeated, and a read of 0 bytes ends the file.
bool ReadWholeFile(const std::string& Path, std::string& Data, std::string& Error) {
  int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) {
    Error = ErrnoText();
    return false;
  }
  Data.clear();
  char Buf[65536];
  for (;;) {
    ssize_t N = ::read(Fd, Buf, sizeof Buf);
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) {
      Error = ErrnoText();
      ::close(Fd);
      return false;
    }
    if (N == 0) break;
    Data.append(Buf, static_cast<size_t>(N));
  }
  ::close(Fd);
  return true;
}

// Writes Data to a new file beside Path and renames it over Path, so that Path holds either
// its old content or the whole new one. Answers the reason of a failure, else the empty text.
std::string ReplaceFile(const std::string& Path, const std::string& Data) {
  // A link is replaced where it points to, so that it stays a link.
  std::string Target = Path;
  // realpath fails for a file that does not exist yet, and the path then stays as given. With a
  // null buffer it allocates its result, hence the free.
  if (char* Real = ::realpath(Path.c_str(), nullptr)) {
    Target = Real;
    std::free(Real);
  }
  const size_t Slash = Target.rfind('/');
  const std::string Dir = Slash == std::string::npos ? "." : Target.substr(0, Slash + 1);
  const std::string Base = Slash == std::string::npos ? Target : Target.substr(Slash + 1);
  // The temporary file sits in the target's own directory because a rename cannot cross file
  // systems. "/a/Big.dfm" gives "/a/.Big.dfm.XXXXXX", and a bare "Big.dfm" gives
  // "./.Big.dfm.XXXXXX".
  std::string Temp = Dir + (Dir.back() == '/' ? "" : "/") + "." + Base + ".XXXXXX";
  // mkstemp writes the chosen name over the X's in Temp, so from here on Temp names the real file
  // for unlink and rename.
  int Fd = ::mkstemp(Temp.data());
  if (Fd < 0) return "cannot make a temporary file in " + Dir + ": " + ErrnoText();
  // For failures while Fd is open. The reason is taken first, since close and unlink may overwrite
  // errno.
  auto Fail = [&](const std::string& What) {
    const std::string Reason = What + ": " + ErrnoText();
    ::close(Fd);
    ::unlink(Temp.c_str());
    return Reason;
  };
  // The new file takes the old one's permissions, or those a new file would get.
  struct stat St;
  mode_t Mode;
  if (::stat(Target.c_str(), &St) == 0) {
    // Keeps the permission bits with set-id and sticky bits and leaves out the file type. mkstemp
    // creates the file for its owner alone, so without this step a save would narrow the access.
    Mode = St.st_mode & 07777;
  } else {
    // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives 0666
    // & ~022 = 0644.
    const mode_t Mask = ::umask(0);
    ::umask(Mask);
    Mode = 0666 & ~Mask;
  }
  if (::fchmod(Fd, Mode) != 0) return Fail("cannot set the permissions of " + Temp);
  size_t Done = 0;
  // write may take fewer bytes than offered; Done moves on by what was taken until all is written.
  while (Done < Data.size()) {
    ssize_t N = ::write(Fd, Data.data() + Done, Data.size() - Done);
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) return Fail("cannot write " + Temp);
    Done += static_cast<size_t>(N);
  }
  // The data must be on disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (::fsync(Fd) != 0) return Fail("cannot write " + Temp);
  // Fail is not used from here on, because it would close Fd a second time.
  if (::close(Fd) != 0) {
    const std::string Reason = "cannot write " + Temp + ": " + ErrnoText();
    ::unlink(Temp.c_str());
    return Reason;
  }
  // Up to this call the target is untouched, so the failures before it need only remove the
  // temporary file.
  if (::rename(Temp.c_str(), Target.c_str()) != 0) {
    const std::string Reason = "cannot replace " + Target + ": " + ErrnoText();
    ::unlink(Temp.c_str());
    return Reason;
  }
  // Syncing the directory makes the rename itself durable. A failure here is not reported: the new
  // content is already in place.
  if (int D = ::open(Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); D >= 0) {
    ::fsync(D);
    ::close(D);
  }
  return {};
}

}  // namespace

// ---- Opening --------------------------------------------------------------------------------

std::unique_ptr<TDesignDocument> TDesignDocument::OpenFile(const std::string& Path) {
  std::string Data, Error;
  if (!ReadWholeFile(Path, Data, Error)) throw EOpenError(Path, 0, 0, -1, "cannot read: " + Error);
  std::unique_ptr<TDesignDocument> D(new TDesignDocument);
  // Set before Open, whose errors name the file.
  D->FFileName = Path;
  D->Open(Data);
  // The raw bytes are kept for ChangedOnDisk, which compares content. They are stored only once
  // the form could be read.
  D->FDiskBytes.assign(Data.begin(), Data.end());
  D->FHaveDisk = true;
  return D;
}

std::unique_ptr<TDesignDocument> TDesignDocument::OpenData(std::string_view Data,
                                                           const std::string& Shown) {
  // Shown only names the data in messages and as the default target of a save. No disk content is
  // recorded, so there is nothing for ChangedOnDisk to compare with.
  std::unique_ptr<TDesignDocument> D(new TDesignDocument);
  D->FFileName = Shown;
  D->Open(Data);
  return D;
}

TDesignDocument::~TDesignDocument() { FreeRoot(); }

void TDesignDocument::Open(std::string_view Data) {
  // Both tables must exist before the first read, as UidOf and RememberOrder write through them.
  FUids = std::make_unique<TUids>();
  FOrders = std::make_unique<TOrders>();
  const bool Binary = IsBinary(Data);
  FFormat = Binary ? TFormat::Binary : TFormat::Text;
  std::vector<uint8_t> Bytes;
  // Text input is kept as text for the component read. The converted bytes are still needed for
  // the tree, the order of names and the list of stored names.
  const std::string Text(Binary ? std::string_view() : Data);
  try {
    if (Binary)
      Bytes.assign(Data.begin(), Data.end());
    else
      Bytes = cp::ObjectTextToBinary(Text);
    const TTreeObject Tree = ParseTree(Bytes);
    FStoredClassName = Tree.ClassName;
    // A root class the designer knows tells the kind of root; an unknown one is read as a form
    // and, when that fails, as a data module.
    cp::TClass Known = cp::GetClass(FStoredClassName);
    // Only a registered form or data module class settles the kind. A registered class of another
    // kind is treated like an unknown one and goes through the attempts below.
    const bool Decided = Known && (Known->InheritsFrom(&cp::TDataModule::StaticClass()) ||
                                   Known->InheritsFrom(&cp::TCustomForm::StaticClass()));
    FDataModule = Known && Known->InheritsFrom(&cp::TDataModule::StaticClass());
    try {
      ReadRoot(Bytes, Binary ? nullptr : &Text);
    } catch (const cp::Exception&) {
      if (Decided) throw;
      FDataModule = true;
      try {
        ReadRoot(Bytes, Binary ? nullptr : &Text);
      } catch (const cp::Exception&) {
        FDataModule = false;
        // The third attempt repeats the first one so that its exception leaves this block, with
        // FDataModule back at false.
        ReadRoot(Bytes, Binary ? nullptr : &Text);  // the form's error is the one told
      }
    }
  } catch (const cp::Exception& E) {
    throw EOpenError(FFileName, E.Line(), E.Column(), -1, E.Problem());
  } catch (const std::exception& E) {
    throw EOpenError(FFileName, 0, 0, -1, E.what());
  }
  // Has to come after the read, since it looks components up, and before Capture, which would
  // otherwise put pending names behind the live ones and so change the stored order.
  RememberOrder(Bytes);
  try {
    FCurrent = Capture();
    // An undo back to here must give this form again, and a read of what the designer writes
    // for it may not (a link stored at one end only comes in another order): the file does.
    if (FCurrent->Bytes != Bytes) {
      // States are shared as const, so the addition is made on a copy. Restore prefers ReadFrom,
      // while comparisons and saves go on using Bytes.
      auto Opened = std::make_shared<TState>(*FCurrent);
      Opened->ReadFrom = Bytes;
      FCurrent = std::move(Opened);
    }
  } catch (const std::exception& E) {
    FreeRoot();
    throw EOpenError(FFileName, 0, 0, -1, std::string("cannot be written back: ") + E.what());
  }
  // The same pointer on both sides is what makes the document count as unmodified.
  FSaved = FCurrent;
  // Taken from the file's bytes, not from the captured state, so that names the read did not keep
  // are listed too and a save can ask about them.
  FFileNames = FileRecords(Bytes, *FCurrent);
}

// Replaces the live form by a newly read one. The old root is freed first, so after a failure
// there is no form at all; Restore handles that by reading the current state again. Text, when
// given, is read instead of Bytes.
void TDesignDocument::ReadRoot(const std::vector<uint8_t>& Bytes, const std::string* Text) {
  FreeRoot();
  cp::TComponent* Root = cp::CreateDesignRoot(cp::Application, FStoredClassName, FDataModule);
  try {
    // Every identifier stored as a value may be an event handler's name.
    cp::TDesignClass* Class = cp::DesignClassOf(Root);
    ForEachIdentifierValue(ParseTree(Bytes),
                           [Class](const TTreeObject&, const std::string&, const std::string& Id) {
                             if (cp::IsValidIdent(Id)) Class->AddMethodName(Id);
                           });
    if (Text)
      cp::ReadComponentFromText(Root, *Text);
    else
      cp::ReadComponentFromBytes(Root, Bytes);
  } catch (...) {
    // FRoot does not point to the new root yet, so a failed read has to free it here.
    Root->Free();
    throw;
  }
  FRoot = Root;
  // The form's names are settled: let the pending ones that can resolve do so now.
  plexa::ResolvePendingLinks(FRoot);
}

void TDesignDocument::FreeRoot() {
  if (!FRoot) return;
  cp::TComponent* Root = FRoot;
  // Cleared before Free, so that code running during the destruction finds no form instead of a
  // half-destroyed one.
  FRoot = nullptr;
  Root->Free();
  // A new component may get the address of a freed one and would inherit its number if the map
  // were kept.
  if (FUids) FUids->Of.clear();
}

uint32_t TDesignDocument::UidOf(const cp::TComponent* C) const {
  // Gives the known number or assigns the next one. Asking about a component therefore registers
  // it, even from const methods.
  auto [It, Added] = FUids->Of.try_emplace(C, FUids->Next);
  if (Added) ++FUids->Next;
  return It->second;
}

// Notes in which order each source pin's sink names are stored. Only source pins hold several
// names; a sink stores one, which needs no order.
void TDesignDocument::RememberOrder(std::span<const uint8_t> Bytes) {
  FOrders->Of.clear();
  formconv::TOutline O = formconv::ReadOutline(Bytes);
  for (const formconv::TStoredLink& L : O.Links) {
    if (L.HolderIsSink) continue;
    cp::TComponent* C = FindComponent(L.Holder);
    if (!C) continue;
    // Strips the component and its dot: "Clock1.Output" with holder "Clock1" gives "Output".
    const std::string Entry = L.HolderPin.substr(L.Holder.size() + 1);
    FOrders->Of[{UidOf(C), Entry}].push_back(L.Name);
  }
}

// ---- States ---------------------------------------------------------------------------------

std::shared_ptr<const TDesignDocument::TState> TDesignDocument::Capture() const {
  auto S = std::make_shared<TState>();
  // The framework's own description is the base. The walk below lists every stored name as a
  // record and collects new values for the properties that have pending names; without any, these
  // bytes stay as they are.
  S->Bytes = cp::WriteComponentToBytes(FRoot);
  struct TFix {
    std::string Object, Property, After;
    std::vector<uint8_t> Bytes;  // empty: drop the property
  };
  std::vector<TFix> Fixes;
  cp::TComponent* Root = FRoot;

  // The pin P of this form as a record's target, or false for a pin elsewhere.
  auto Target = [&](TPXPin* P, TRecord& R) {
    cp::TComponent* C = P->OwnerComponent;
    // Only pins of the root or of components it owns directly can be live targets, because only
    // those get numbers in a state. Others, such as a pin on another form, stay identified by
    // their text.
    if (!C || plexa::RootOwner(C) != Root || (C != Root && C->Owner() != Root)) return false;
    const std::string Path = plexa::PinPathName(P, ".", false, true);
    if (Path.empty()) return false;
    R.Live = true;
    R.Target = UidOf(C);
    R.TargetEntry = Path.substr(C->Name().size() + 1);
    return true;
  };
  auto Record = [&](uint32_t Holder, const std::string& Entry, const std::string& HolderText,
                    bool IsSink, TPXPin* Live, const std::string& Text) {
    TRecord R;
    R.Holder = Holder;
    R.HolderEntry = Entry;
    R.HolderIsSink = IsSink;
    R.HolderText = HolderText;
    R.Text = Text;
    // Live can be set and still leave the record not live, when Target finds the pin outside this
    // form.
    if (Live) Target(Live, R);
    S->Records.push_back(std::move(R));
  };
  // A source's stored sink names; answers whether any is only pending.
  auto SourceNames = [&](TPXSourcePin* Src, uint32_t Uid, const std::string& Entry,
                         const std::string& HolderText, std::vector<std::string> ExtraPending,
                         std::vector<std::string>& Names) {
    // Records a source pin's live and pending names and leaves in Names the full list to store.
    // The answer is true when a name is pending, which tells the caller to replace the property.
    std::vector<std::string> Live, Pending;
    const int32_t N = Src->SinkCount();
    for (int32_t I = 0; I < N; ++I) {
      TPXSinkPin* K = Src->SinkAt(I);
      Live.push_back(Src->SinkPathName(I, true));
      Record(Uid, Entry, HolderText, false, K, Live.back());
    }
    if (Src->PendingSinkNames)
      for (const auto& [Key, Name] : *Src->PendingSinkNames) Pending.push_back(Name);
    // A name can wait both at the source and in its pin list. It is taken once, or it would be
    // stored twice.
    for (std::string& Name : ExtraPending)
      if (std::find(Pending.begin(), Pending.end(), Name) == Pending.end())
        Pending.push_back(std::move(Name));
    for (const std::string& Name : Pending) Record(Uid, Entry, HolderText, false, nullptr, Name);
    auto It = FOrders->Of.find({Uid, Entry});
    Names = MergedNames(Live, Pending, It == FOrders->Of.end() ? nullptr : &It->second);
    return !Pending.empty();
  };

  for (cp::TComponent* C : Members(Root)) {
    const uint32_t Uid = UidOf(C);
    S->Uids.emplace_back(C->Name(), Uid);
    for (const TEntry& E : PinEntries(C)) {
      if (E.Name.find('.') != std::string::npos) continue;  // entries of lists: below
      const std::string HolderText = C->Name() + "." + E.Name;
      if (auto* K = dynamic_cast<TPXSinkPin*>(E.Pin)) {
        // A live source wins: the name already written for it stands, and no replacement is
        // needed.
        if (K->SourcePin) {
          Record(Uid, E.Name, HolderText, true, K->SourcePin, K->SourcePathName(true));
        } else if (!K->PendingSourceName.empty()) {
          Record(Uid, E.Name, HolderText, true, nullptr, K->PendingSourceName);
          // The sink holds this name only as text, so the property is written from that text.
          Fixes.push_back({C->Name(), E.Name + ".SourcePin", E.Name + ".",
                           PropertyBytes(E.Name + ".SourcePin", [&](cp::TWriter& W) {
                             W.WriteIdent(K->PendingSourceName);
                           })});
        }
      } else if (auto* Src = dynamic_cast<TPXSourcePin*>(E.Pin)) {
        std::vector<std::string> Names;
        if (SourceNames(Src, Uid, E.Name, HolderText, {}, Names))
          Fixes.push_back({C->Name(), E.Name + ".SinkPins", E.Name + ".",
                           PropertyBytes(E.Name + ".SinkPins",
                                         [&](cp::TWriter& W) { WriteNameList(W, Names); })});
      }
    }
    for (const TListProperty& LP : PinLists(C)) {
      TPXPinList* L = LP.List;
      const int32_t Waiting = std::max(L->PendingSourceNames ? L->PendingSourceNames->Count() : 0,
                                       L->PendingSinkNameLists ? L->PendingSinkNameLists->Count() : 0);
      // Names can wait at positions that have no pin yet. A list of 1 pin with 3 waiting source
      // names is walked over 3 positions, or the last two names would vanish on a save.
      const int32_t N = std::max(L->Count(), Waiting);
      bool AnyPending = false, AnyStored = false;
      // One stored element per position: a source name, "Sinks" and names, or nil.
      std::vector<std::pair<std::string, std::vector<std::string>>> Elements;
      for (int32_t K = 0; K < N; ++K) {
        const std::string Entry = LP.Name + "._Pin" + cp::IntToStr(K);
        const std::string HolderText = C->Name() + "." + Entry;
        TPXPin* P = K < L->Count() ? L->PinAt(K) : nullptr;
        std::string ListSource;
        std::vector<std::string> ListSinks;
        if (L->PendingSourceNames && K < L->PendingSourceNames->Count())
          ListSource = L->PendingSourceNames->Strings(K);
        if (L->PendingSinkNameLists && K < L->PendingSinkNameLists->Count()) {
          const cp::TStringList& Names = *(*L->PendingSinkNameLists)[K];
          for (int32_t I = 0; I < Names.Count(); ++I) ListSinks.push_back(Names.Strings(I));
        }
        std::pair<std::string, std::vector<std::string>> El{"nil", {}};
        auto* Sink = dynamic_cast<TPXSinkPin*>(P);
        auto* Src = dynamic_cast<TPXSourcePin*>(P);
        // The order of cases matters: the pin's own link comes first, then what the pin waits for,
        // and the list's waiting names only where the pin has nothing to store.
        if (Sink && Sink->SourcePin) {
          El.first = Sink->SourcePathName(true);
          Record(Uid, Entry, HolderText, true, Sink->SourcePin, El.first);
        } else if (Sink && !Sink->PendingSourceName.empty()) {
          El.first = Sink->PendingSourceName;
          Record(Uid, Entry, HolderText, true, nullptr, El.first);
          // A source pin stores the word "Sinks" followed by its names. The names waiting in the
          // list go along as extra pending ones.
          AnyPending = true;
        } else if (Src && (Src->Links.Count() > 0 || Src->PendingSinkNames || !ListSinks.empty())) {
          El.first = "Sinks";
          AnyPending |= SourceNames(Src, Uid, Entry, HolderText, ListSinks, El.second);
        } else if (!ListSource.empty()) {
          El.first = ListSource;
          Record(Uid, Entry, HolderText, true, nullptr, ListSource);
          AnyPending = true;
        } else if (!ListSinks.empty()) {
          El.first = "Sinks";
          for (const std::string& Name : ListSinks) Record(Uid, Entry, HolderText, false, nullptr, Name);
          El.second = ListSinks;
          AnyPending = true;
        }
        // A "nil" in the middle must still be written, because an element's place in the list is
        // the pin's position.
        AnyStored |= El.first != "nil";
        Elements.push_back(std::move(El));
      }
      if (!AnyPending) continue;  // the list wrote what it holds
      // Trailing positions with nothing to store are not stored.
      while (!Elements.empty() && Elements.back().first == "nil") Elements.pop_back();
      Fixes.push_back({C->Name(), LP.Name + ".Pins", LP.Name + ".",
                       AnyStored ? PropertyBytes(LP.Name + ".Pins",
                                                 [&](cp::TWriter& W) {
                                                   // One identifier per position, with a nested list
                                                   // after "Sinks". A linked sink, an empty position
                                                   // and a source with two sinks give: Clock1.Output,
                                                   // nil, Sinks, (A.Input, B.Input).
                                                   W.WriteListBegin();
                                                   for (const auto& [Id, Names] : Elements) {
                                                     W.WriteIdent(Id);
                                                     if (Id == "Sinks") WriteNameList(W, Names);
                                                   }
                                                   W.WriteListEnd();
                                                 })
                                 : std::vector<uint8_t>()});
    }
  }
  // The description is taken apart and rebuilt only when a property has to be replaced.
  if (!Fixes.empty()) {
    TTreeObject Tree = ParseTree(S->Bytes);
    for (TFix& F : Fixes) {
      TTreeObject* O = FindObject(Tree, F.Object);
      if (!O) continue;  // a component the description does not store
      if (F.Bytes.empty())
        DropProperty(*O, F.Property);
      else
        PutProperty(*O, F.Property, std::move(F.Bytes), F.After);
    }
    S->Bytes = WriteTree(Tree);
  }
  return S;
}

void TDesignDocument::Restore(const std::shared_ptr<const TState>& State) {
  // ReadFrom is set for the state made at opening when the file's bytes and the designer's own
  // differ; other states are read from Bytes.
  const std::vector<uint8_t>& From = State->ReadFrom.empty() ? State->Bytes : State->ReadFrom;
  try {
    ReadRoot(From, nullptr);
  } catch (...) {
    // The form as it was, which was read before, rather than none.
    if (State != FCurrent && FCurrent) Restore(FCurrent);
    throw;
  }
  // The read made new objects, so the numbers are handed back by name. Without this, records made
  // before and after the read would not match.
  for (const auto& [Name, Uid] : State->Uids) {
    cp::TComponent* C = Name == FRoot->Name() ? FRoot : FRoot->FindComponentExact(Name);
    if (C) FUids->Of[C] = Uid;
  }
  // Comes after the numbers are back: the order is stored by number, and Capture would not find
  // entries filed under new ones.
  RememberOrder(From);
  // Changes whenever the objects of the form have been replaced, so a holder of pointers can
  // notice it; Save raises it as well.
  ++FGeneration;
}

std::vector<TDesignDocument::TRecord> TDesignDocument::FileRecords(std::span<const uint8_t> Bytes,
                                                                   const TState& State) const {
  // The state's records by what the file would store for them.
  std::unordered_multimap<std::string, size_t> ByText;
  for (size_t I = 0; I < State.Records.size(); ++I) {
    const TRecord& S = State.Records[I];
    // The key reads like "Mixer1.Inputs._Pin0 < Clock1.Output" for a sink and uses " > " for a
    // source. A multimap is needed because one pin may store the same name twice.
    ByText.emplace(S.HolderText + (S.HolderIsSink ? " < " : " > ") + S.Text, I);
  }
  std::unordered_map<std::string, uint32_t> Uids(State.Uids.begin(), State.Uids.end());
  std::vector<TRecord> Out;
  formconv::TOutline O = formconv::ReadOutline(Bytes);
  for (const formconv::TStoredLink& L : O.Links) {
    auto It = ByText.find(L.HolderPin + (L.HolderIsSink ? " < " : " > ") + L.Name);
    if (It != ByText.end()) {
      Out.push_back(State.Records[It->second]);
      // Each record answers for one stored name, so a second equal name in the file needs a second
      // record.
      ByText.erase(It);
      continue;
    }
    // A name that reading the file did not keep.
    TRecord R;
    // The min keeps substr within range when the pin path is no longer than the component name;
    // the entry is then empty.
    R.HolderEntry = L.HolderPin.substr(std::min(L.HolderPin.size(), L.Holder.size() + 1));
    if (auto U = Uids.find(L.Holder); U != Uids.end()) R.Holder = U->second;
    R.HolderIsSink = L.HolderIsSink;
    R.HolderText = L.HolderPin;
    R.Text = L.Name;
    Out.push_back(std::move(R));
  }
  return Out;
}

namespace {

// What makes two records the same stored name, as one text.
std::string IdentityKey(uint32_t Holder, const std::string& HolderEntry, bool HolderIsSink, bool Live,
                        uint32_t Target, const std::string& TargetEntry, const std::string& Text) {
  // A live link is known by its target's number, so renaming either component does not make it
  // another name: "3 Inputs._Pin0 < 1 Output". A pending one is known by its text, and the quote
  // keeps the two forms apart: "3 Inputs._Pin0 < 'Clock9.Output".
  return std::to_string(Holder) + " " + HolderEntry + (HolderIsSink ? " < " : " > ") +
         (Live ? std::to_string(Target) + " " + TargetEntry : "'" + Text);
}

}  // namespace

// Adds to FRemoved the names that Before has and After lacks. With a Subject only names the edit
// was meant to touch are added; others lost on the way stay out, so that NamesASaveWouldDrop
// reports them. A null Subject accepts all.
void TDesignDocument::NoteRemovals(const TState& Before, const TState& After,
                                   const TSubject* Subject) {
  // Counts matter: when a name was stored twice and once remains, exactly one removal is noted.
  std::unordered_multiset<std::string> Kept;
  for (const TRecord& R : After.Records)
    Kept.insert(IdentityKey(R.Holder, R.HolderEntry, R.HolderIsSink, R.Live, R.Target, R.TargetEntry, R.Text));
  for (const TRecord& R : Before.Records) {
    auto It = Kept.find(IdentityKey(R.Holder, R.HolderEntry, R.HolderIsSink, R.Live, R.Target,
                                    R.TargetEntry, R.Text));
    if (It != Kept.end())
      Kept.erase(It);
    else if (!Subject || Subject->Matches(R))
      FRemoved.push_back(R);
  }
}

void TDesignDocument::RevertTo(const std::shared_ptr<const TState>& State) {
  try {
    Restore(State);
  } catch (const std::exception&) {
    // The state was read before; reading it again does not fail but for want of memory.
  }
}

TDesignDocument::TCommit TDesignDocument::Commit(const std::string& Label,
                                                 const TSubject& Subject) {
  // Describes the edited form and returns early when nothing changed, so no empty step gets into
  // the history.
  std::shared_ptr<const TState> After = Capture();
  if (After->Bytes == FCurrent->Bytes) return TCommit::Unchanged;
  // The form as a read of its description gives it, which is what the file will hold: the
  // links in the order a read makes them, the values that components take when read.
  Restore(After);
  // Taken again because the read can change the order of links and some values. The step has to
  // hold what a later read will give.
  After = Capture();
  // The edit changed the description, but reading it back gave the old form. The live root has
  // been replaced by now, so Edit reverts to the current state.
  if (After->Bytes == FCurrent->Bytes) return TCommit::Undone;
  // Copied before NoteRemovals adds to the list, since an undo of this step must bring back the
  // earlier count.
  std::vector<TRecord> RemovedBefore = FRemoved;
  NoteRemovals(*FCurrent, *After, &Subject);
  // A new edit discards the steps that could be redone: with 5 steps and FDone 3, steps 3 and 4 go
  // and the new one becomes step 3.
  FSteps.resize(FDone);
  FSteps.push_back({Label, FCurrent, After, std::move(RemovedBefore), FRemoved});
  FDone = FSteps.size();
  FCurrent = After;
  return TCommit::Made;
}

// Frame of the edits. Body changes the live form, names in Subject what it means to drop, and
// answers its outcome; it may throw halfway, as the form is then read back from the current state.
// Only Done is committed. Subject has to be filled before pins or components are disconnected or
// freed, because their numbers are looked up by address.
template <class F>
TEditResult TDesignDocument::Edit(const std::string& Label, F&& Body) {
  TSubject Subject;
  TEditResult R;
  try {
    R = Body(Subject);
    if (R.Outcome != TOutcome::Done) {
      // A refusal changes nothing, whatever the refused step did on its way.
      if (Capture()->Bytes != FCurrent->Bytes) RevertTo(FCurrent);
      return R;
    }
    if (Commit(Label, Subject) == TCommit::Undone) {
      RevertTo(FCurrent);
      return {TOutcome::Refused, "the change does not last: read back, the form is as it was"};
    }
  } catch (const std::exception& E) {
    // Whatever was raised in the body or the commit becomes a refusal with its message, and the
    // half-made change is dropped.
    RevertTo(FCurrent);
    return {TOutcome::Refused, E.what()};
  }
  return R;
}

// ---- Looking ---------------------------------------------------------------------------------

cp::TComponent* TDesignDocument::FindComponent(std::string_view Name) const {
  // The root counts as a component here, so callers that must not touch it compare with FRoot
  // themselves.
  if (!FRoot || Name.empty()) return nullptr;
  if (Name == FRoot->Name()) return FRoot;
  return FRoot->FindComponentExact(Name);
}

// Looks the pin up afresh by its component and entry name, both matched exactly. The pointer is
// good until the form is read again.
TPXPin* TDesignDocument::FindPin(std::string_view Path) const {
  auto [Component, Entry] = SplitPath(Path);
  cp::TComponent* C = FindComponent(Component);
  if (!C || Entry.empty()) return nullptr;
  for (const TEntry& E : PinEntries(C))
    if (E.Name == Entry) return E.Pin;
  return nullptr;
}

std::string TDesignDocument::PathOf(TPXPin* Pin) const {
  return Pin ? plexa::PinPathName(Pin, ".", false, true) : std::string();
}

std::vector<TComponentInfo> TDesignDocument::Components() const {
  std::vector<TComponentInfo> Out;
  for (int32_t I = 0; I < FRoot->ComponentCount(); ++I) {
    cp::TComponent* C = FRoot->Components(I);
    TComponentInfo Info;
    Info.Name = C->Name();
    Info.ClassName = C->ClassName();
    Info.Component = C;
    if (auto* Control = dynamic_cast<cp::TControl*>(C)) {
      Info.IsControl = true;
      Info.HasPosition = true;
      Info.Left = Control->Left();
      Info.Top = Control->Top();
      Info.Width = Control->Width();
      Info.Height = Control->Height();
    } else {
      Info.Left = C->DesignLeft();
      Info.Top = C->DesignTop();
      // A component that is no control and sits at 0, 0 cannot be told from one without a stored
      // position, so it counts as having none.
      Info.HasPosition = Info.Left != 0 || Info.Top != 0;
    }
    for (const TEntry& E : PinEntries(C)) {
      TPinInfo P;
      P.Entry = E.Name;
      P.Path = C->Name() + "." + E.Name;
      // "Inputs._Pin0" belongs to the group "Inputs"; a pin outside a list has an empty group.
      if (const size_t Dot = E.Name.find('.'); Dot != std::string::npos) P.Group = E.Name.substr(0, Dot);
      P.IsSource = dynamic_cast<TPXSourcePin*>(E.Pin) != nullptr;
      P.IsSink = dynamic_cast<TPXSinkPin*>(E.Pin) != nullptr;
      P.Pin = E.Pin;
      Info.Pins.push_back(std::move(P));
    }
    for (const TListProperty& L : PinLists(C)) Info.PinLists.push_back({L.Name, L.List->Count()});
    Out.push_back(std::move(Info));
  }
  return Out;
}

// Walks the source pins, so a link inside the form appears once although both ends store it. A
// sink is asked only when its source lies on another root, since that source is not met in this
// walk.
std::vector<TLinkInfo> TDesignDocument::Links() const {
  std::vector<TLinkInfo> Out;
  for (cp::TComponent* C : Members(FRoot))
    for (const TEntry& E : PinEntries(C)) {
      const std::string Path = C->Name() + "." + E.Name;
      if (auto* Src = dynamic_cast<TPXSourcePin*>(E.Pin)) {
        for (int32_t I = 0; I < Src->SinkCount(); ++I) {
          TPXSinkPin* K = Src->SinkAt(I);
          Out.push_back({Path, Src->SinkPathName(I, true), StreamLabel(Src, K), Src, K});
        }
      } else if (auto* K = dynamic_cast<TPXSinkPin*>(E.Pin)) {
        // A source on another root: the link is listed from here.
        TPXSourcePin* From = K->GetSourcePin();
        if (From && From->OwnerComponent && plexa::RootOwner(From->OwnerComponent) != FRoot)
          Out.push_back({K->SourcePathName(true), Path, StreamLabel(From, K), From, K});
      }
    }
  return Out;
}

std::vector<TPendingName> TDesignDocument::PendingNames() const {
  std::vector<TPendingName> Out;
  for (plexa::TPXPendingLink& E : plexa::PendingLinks()) {
    // The pending links of all open roots come together here, so those of other forms are left
    // out.
    if (E.Root != FRoot) continue;
    TPendingName N;
    N.WantsSource = E.Kind == plexa::TPXPendingKind::Source ||
                    E.Kind == plexa::TPXPendingKind::PinListSource;
    // Made before the next line moves the entry away.
    N.Description = plexa::DescribePendingLink(E);
    N.Entry = std::move(E);
    Out.push_back(std::move(N));
  }
  return Out;
}

// Finds the names whose component part is Name: "Clock9.Output" and a bare "Clock9" both wait for
// Clock9. Rename uses it to find what to retarget.
std::vector<TPendingName> TDesignDocument::PendingNamesNaming(std::string_view Name) const {
  std::vector<TPendingName> Out;
  for (TPendingName& N : PendingNames())
    if (SplitPath(N.Entry.AwaitedName).first == Name) Out.push_back(std::move(N));
  return Out;
}

plexa::TPXLinkCheck TDesignDocument::CheckLink(std::string_view A, std::string_view B) const {
  TPXPin* PA = FindPin(A);
  TPXPin* PB = FindPin(B);
  plexa::TPXLinkCheck C = plexa::CheckLink(PA, PB);
  // Names the end that was not found; when both are missing it is A.
  if (!PA || !PB) C.Message = "no pin of the form is named " + std::string(PA ? B : A);
  return C;
}

std::vector<std::string> TDesignDocument::LinkTargets(std::string_view Path) const {
  std::vector<std::string> Out;
  TPXPin* From = FindPin(Path);
  if (!From) return Out;
  for (cp::TComponent* C : Members(FRoot))
    for (const TEntry& E : PinEntries(C)) {
      const plexa::TPXLinkCheck V = plexa::CheckLink(From, E.Pin);
      // Targets that would replace a sink's present source are included, and Link asks about them.
      // Pairs already linked are not offered.
      if (V.CanLink() && V.Problem != plexa::TPXLinkProblem::AlreadyLinked)
        Out.push_back(C->Name() + "." + E.Name);
    }
  return Out;
}

std::vector<std::string> TDesignDocument::ComponentClasses() {
  std::vector<std::string> Out;
  // Leaves out what AddComponent would refuse as a class: those that cannot be created and the
  // kinds that are roots themselves.
  for (cp::TClass K : cp::RegisteredClasses())
    if (K->Create && K->InheritsFrom(&cp::TComponent::StaticClass()) &&
        !K->InheritsFrom(&cp::TCustomForm::StaticClass()) &&
        !K->InheritsFrom(&cp::TDataModule::StaticClass()))
      Out.push_back(K->Name);
  return Out;
}

std::vector<TPropertyInfo> TDesignDocument::Properties(std::string_view Component) const {
  cp::TComponent* C = FindComponent(Component);
  return C ? ListProperties(*C, FRoot) : std::vector<TPropertyInfo>{};
}

// ---- Edits ----------------------------------------------------------------------------------

namespace {

TEditResult Done(std::string Message = {}) { return {TOutcome::Done, std::move(Message)}; }
TEditResult Refused(std::string Message) { return {TOutcome::Refused, std::move(Message)}; }

// Clears a sink's pending source name and keeps its link: the framework's "nil".
void ForgetPendingSource(TPXSinkPin* Sink) {
  if (!Sink->PendingSourceName.empty()) Sink->ConnectByName(nullptr, "nil", false, true);
}

}  // namespace

TEditResult TDesignDocument::Link(std::string_view A, std::string_view B, bool Replace) {
  return Edit("Link " + std::string(A) + " and " + std::string(B), [&](TSubject& Subject) {
    TPXPin* PA = FindPin(A);
    TPXPin* PB = FindPin(B);
    if (!PA || !PB) return Refused("no pin of the form is named " + std::string(PA ? B : A));
    const plexa::TPXLinkCheck V = plexa::CheckLink(PA, PB);
    // An existing link is refused here, so that it is not reported as newly made.
    if (!V.CanLink() || V.Problem == plexa::TPXLinkProblem::AlreadyLinked)
      return Refused(V.Message);
    // Ask is not Done, so Edit commits nothing. The caller repeats the call with Replace set once
    // the user agrees.
    if (V.Problem == plexa::TPXLinkProblem::ReplacesSource && !Replace)
      return TEditResult{TOutcome::Ask, V.Message};
    // All three ends may lose stored names: the replaced source gives up its name for this sink.
    // They are noted before Connect changes the links.
    for (TPXPin* P : {static_cast<TPXPin*>(V.Sink), static_cast<TPXPin*>(V.Source),
                      static_cast<TPXPin*>(V.ReplacedSource)})
      if (P && P->OwnerComponent) {
        const std::string Path = PathOf(P);
        Subject.Pins.push_back({UidOf(P->OwnerComponent), Path.substr(Path.find('.') + 1)});
      }
    // Connect's answer alone is not enough; the sink must really hold the new source. The
    // exception makes Edit undo whatever Connect did.
    if (!V.Sink->Connect(V.Source) || V.Sink->SourcePin != V.Source)
      throw cp::Exception("the link was refused: " + plexa::CheckLink(V.Source, V.Sink).Message);
    ForgetPendingSource(V.Sink);
    return Done("Linked " + PathOf(V.Source) + " to " + PathOf(V.Sink) +
                (V.ReplacedSource ? ", in place of " + PathOf(V.ReplacedSource) : ""));
  });
}

TEditResult TDesignDocument::Unlink(std::string_view SinkPath) {
  return Edit("Unlink " + std::string(SinkPath), [&](TSubject& Subject) {
    auto* Sink = dynamic_cast<TPXSinkPin*>(FindPin(SinkPath));
    if (!Sink) return Refused("no sink pin of the form is named " + std::string(SinkPath));
    TPXSourcePin* Src = Sink->GetSourcePin();
    if (!Src) return Refused(std::string(SinkPath) + " has no source");
    // Both ends store a name for the link, so both are noted before it is cut. Otherwise a save
    // would ask about names the user meant to remove.
    Subject.Pins.push_back({UidOf(Sink->OwnerComponent), std::string(SplitPath(SinkPath).second)});
    if (Src->OwnerComponent) {
      const std::string Path = PathOf(Src);
      Subject.Pins.push_back({UidOf(Src->OwnerComponent), Path.substr(Path.find('.') + 1)});
    }
    Sink->Connect(nullptr);
    return Done();
  });
}

TEditResult TDesignDocument::AddComponent(std::string_view ClassName, int32_t Left, int32_t Top,
                                          std::string* NewName) {
  return Edit("Add " + std::string(ClassName), [&](TSubject&) {
    cp::TClass K = cp::GetClass(ClassName);
    if (!K || !K->Create || !K->InheritsFrom(&cp::TComponent::StaticClass()))
      return Refused("no component class " + std::string(ClassName) + " is registered");
    if (K->InheritsFrom(&cp::TCustomForm::StaticClass()) ||
        K->InheritsFrom(&cp::TDataModule::StaticClass()))
      return Refused(std::string(ClassName) + " is a root of its own: it cannot be put on a form");
    const bool Control = K->InheritsFrom(&cp::TControl::StaticClass());
    auto* Parent = dynamic_cast<cp::TWinControl*>(FRoot);
    // A control needs a windowed parent, and a data module root is none.
    if (Control && !Parent)
      return Refused(std::string(ClassName) + " is a control: a data module holds none");
    const std::string Name = cp::NewComponentName(*FRoot, *K);
    cp::TComponent* C = K->Create(FRoot);
    C->SetName(Name);
    // A new control with a caption shows its name, as designers do.
    if (const cp::TPropInfo* P = cp::GetPropInfo(C->ClassType(), "Caption");
        P && P->Kind == cp::tkString && P->IsWritable() && cp::GetStrProp(*C, *P).empty())
      cp::SetStrProp(*C, *P, Name);
    if (auto* Ctl = dynamic_cast<cp::TControl*>(C)) {
      Ctl->SetParent(Parent);
      // The new control keeps the size its class gives it; only the position comes from the
      // caller.
      Ctl->SetBounds(Left, Top, Ctl->Width(), Ctl->Height());
    } else {
      C->SetDesignLeft(Left);
      C->SetDesignTop(Top);
    }
    // Written before the commit, so the name is meaningful only when the result is Done.
    if (NewName) *NewName = Name;
    return Done(Name);
  });
}

TEditResult TDesignDocument::DeleteComponent(std::string_view Name) {
  return Edit("Delete " + std::string(Name), [&](TSubject& Subject) {
    cp::TComponent* C = FindComponent(Name);
    if (!C || C == FRoot) return Refused("no component of the form is named " + std::string(Name));
    // A windowed control takes the controls placed on it along.
    std::vector<cp::TComponent*> Going{C};
    // Going grows while it is walked, which takes in controls nested at any depth. The index stays
    // good when the vector reallocates, which an iterator would not.
    for (size_t I = 0; I < Going.size(); ++I)
      if (auto* W = dynamic_cast<cp::TWinControl*>(Going[I]))
        for (int32_t K = 0; K < W->ControlCount(); ++K) Going.push_back(W->Controls(K));
    // The numbers are taken before Free, as afterwards the pointers may not be used. Through them,
    // names that other components store for the deleted ones count as removed on purpose too.
    for (cp::TComponent* G : Going) Subject.Components.push_back(UidOf(G));
    C->Free();
    return Done();
  });
}

TEditResult TDesignDocument::Rename(std::string_view Old, std::string_view New,
                                    bool RetargetPending) {
  return Edit("Rename " + std::string(Old) + " to " + std::string(New), [&](TSubject& Subject) {
    cp::TComponent* C = FindComponent(Old);
    if (!C) return Refused("no component of the form is named " + std::string(Old));
    if (Old == New) return Refused(std::string(Old) + " has that name already");
    std::vector<TPendingName> Offers;
    // Gathered before the rename. These are names that name Old and still wait, for instance for a
    // pin it does not have; live links follow the rename by themselves.
    if (RetargetPending) Offers = PendingNamesNaming(Old);
    C->SetName(std::string(New));  // raises for an invalid or taken name: nothing changed
    for (const TPendingName& N : Offers) {
      const plexa::TPXPendingLink& E = N.Entry;
      // Swaps the component part and keeps the rest: "Clock1.Out" with Old "Clock1" and New
      // "Timer1" gives "Timer1.Out". Each offer starts with Old, so substr stays in range.
      const std::string Renamed = std::string(New) + E.AwaitedName.substr(Old.size());
      if (E.Pin && E.Pin->OwnerComponent) {
        const std::string Path = PathOf(E.Pin);
        Subject.Pins.push_back({UidOf(E.Pin->OwnerComponent), Path.substr(Path.find('.') + 1)});
      }
      switch (E.Kind) {
        case plexa::TPXPendingKind::Source:
          static_cast<TPXSinkPin*>(E.Pin)->ConnectByName(nullptr, Renamed, true, true);
          break;
        case plexa::TPXPendingKind::Sink: {
          auto* Src = static_cast<TPXSourcePin*>(E.Pin);
          // A source can wait for several names, so the old one is erased by its key before the
          // new one is added. A sink waits for one, which the call above replaces.
          if (Src->PendingSinkNames) Src->PendingSinkNames->erase(plexa::PendingNameKey(E.AwaitedName));
          Src->ConnectByName(nullptr, Renamed, true, true);
          break;
        }
        case plexa::TPXPendingKind::PinListSource:
          // Written straight into the list's own storage, so the change is announced separately by
          // the next line.
          E.PinList->PendingSourceNames->SetString(E.Position, Renamed);
          plexa::detail::MemberChanged(E.PinList);
          break;
        case plexa::TPXPendingKind::PinListSinks: {
          cp::TStringList& Names = *(*E.PinList->PendingSinkNameLists)[E.Position];
          for (int32_t I = 0; I < Names.Count(); ++I)
            if (Names.Strings(I) == E.AwaitedName) Names.SetString(I, Renamed);
          plexa::detail::MemberChanged(E.PinList);
          break;
        }
      }
    }
    // A name that now fits an existing pin becomes a live link here, within the same step.
    plexa::ResolvePendingLinks(FRoot);
    return Done();
  });
}

TEditResult TDesignDocument::SetProperty(std::string_view Component, std::string_view Path,
                                         std::string_view Value) {
  // Goes through the rename edit, which refuses a name that is the same, without retargeting
  // pending names.
  if (cp::SameText(Path, "Name")) return Rename(Component, Value, false);
  cp::TComponent* C = FindComponent(Component);
  if (!C) return Refused("no component of the form is named " + std::string(Component));
  // A pin list's count is the count edit.
  if (const size_t Dot = Path.rfind('.'); Dot != std::string_view::npos &&
                                          cp::SameText(Path.substr(Dot + 1), "Count"))
    for (const TListProperty& L : PinLists(C))
      if (cp::SameText(L.Name, Path.substr(0, Dot))) {
        int64_t N = 0;
        const std::string Text(Value);
        char* End = nullptr;
        N = std::strtoll(Text.c_str(), &End, 10);
        // "12x" and "1e3" leave text behind End and are refused. A number too large for strtoll
        // comes back as its largest value and fails the range test.
        if (Text.empty() || *End || N < 0 || N > 100000)
          return Refused("'" + Text + "' is not a number of pins (0 to 100000)");
        // Passes the property's declared name, because SetPinListCount compares exactly while the
        // test above ignores case.
        return SetPinListCount(Component, L.Name, static_cast<int32_t>(N));
      }
  return Edit("Set " + std::string(Component) + "." + std::string(Path), [&](TSubject&) {
    const std::string Why = SetPropertyText(*C, FRoot, Path, Value);
    if (!Why.empty()) return Refused(Why);
    return Done();
  });
}

TEditResult TDesignDocument::SetPinListCount(std::string_view Component, std::string_view List,
                                             int32_t Count) {
  return Edit("Set " + std::string(Component) + "." + std::string(List) + ".Count",
              [&](TSubject& Subject) {
                cp::TComponent* C = FindComponent(Component);
                if (!C) return Refused("no component of the form is named " + std::string(Component));
                for (const TListProperty& L : PinLists(C)) {
                  if (L.Name != List) continue;
                  if (Count < 0) return Refused("a pin list cannot hold fewer than 0 pins");
                  // The whole component is the subject: shrinking the list may drop names stored
                  // by the removed pins and names other pins store for them.
                  Subject.Components.push_back(UidOf(C));
                  L.List->SetCount(Count);
                  // Some list classes keep their count whatever is asked. Reading it back tells,
                  // and the refusal makes Edit restore the form if anything moved.
                  if (L.List->Count() != Count)
                    return Refused(std::string(Component) + "." + L.Name + " (a " +
                                   L.List->ClassName() + ") keeps " +
                                   cp::IntToStr(L.List->Count()) +
                                   " pins: its class does not change its count");
                  // A larger list may now have a pin at a position where a name was waiting, so it
                  // is tried again.
                  plexa::ResolvePendingLinks(FRoot);
                  return Done();
                }
                return Refused(std::string(Component) + " publishes no pin list " +
                               std::string(List));
              });
}

TEditResult TDesignDocument::Move(std::string_view Component, int32_t Left, int32_t Top) {
  return Edit("Move " + std::string(Component), [&](TSubject&) {
    cp::TComponent* C = FindComponent(Component);
    if (!C || C == FRoot) return Refused("no component of the form is named " + std::string(Component));
    if (auto* Ctl = dynamic_cast<cp::TControl*>(C)) {
      // Controls keep their size and move by their bounds; other components have only the design
      // position.
      Ctl->SetBounds(Left, Top, Ctl->Width(), Ctl->Height());
    } else {
      C->SetDesignLeft(Left);
      C->SetDesignTop(Top);
    }
    return Done();
  });
}

TEditResult TDesignDocument::RemovePendingName(std::string_view HolderPath,
                                               std::string_view Awaited) {
  return Edit("Remove the pending name " + std::string(Awaited), [&](TSubject& Subject) {
    for (const TPendingName& N : PendingNames()) {
      const plexa::TPXPendingLink& E = N.Entry;
      if (E.PinPath != HolderPath || E.AwaitedName != Awaited) continue;
      auto [Comp, Entry] = SplitPath(HolderPath);
      // Taken from the path and not from E.Pin, because a name waiting in a pin list may have no
      // pin.
      if (cp::TComponent* C = FindComponent(Comp)) Subject.Pins.push_back({UidOf(C), std::string(Entry)});
      switch (E.Kind) {
        case plexa::TPXPendingKind::Source:
          ForgetPendingSource(static_cast<TPXSinkPin*>(E.Pin));
          break;
        case plexa::TPXPendingKind::Sink: {
          auto* Src = static_cast<TPXSourcePin*>(E.Pin);
          // When the name is not there, nothing has changed and nothing is announced. An emptied
          // set is released below, because Capture takes its mere presence in a list position as
          // something to store.
          if (!Src->PendingSinkNames || !Src->PendingSinkNames->erase(plexa::PendingNameKey(Awaited)))
            break;
          // As the source's own Disconnect does once nothing is left.
          if (Src->PendingSinkNames->empty()) Src->PendingSinkNames.reset();
          plexa::detail::MemberChanged(Src);
          break;
        }
        case plexa::TPXPendingKind::PinListSource:
          // Blanked, not deleted: the index is the pin's position, and deleting would shift the
          // names behind it.
          E.PinList->PendingSourceNames->SetString(E.Position, "");
          plexa::detail::MemberChanged(E.PinList);
          break;
        case plexa::TPXPendingKind::PinListSinks: {
          cp::TStringList& Names = *(*E.PinList->PendingSinkNameLists)[E.Position];
          const int32_t I = Names.IndexOf(std::string(Awaited));
          // Sink names of one position have no fixed places, so this one can be deleted outright.
          if (I >= 0) Names.Delete(I);
          plexa::detail::MemberChanged(E.PinList);
          break;
        }
      }
      plexa::ResolvePendingLinks(FRoot);
      return Done();
    }
    return Refused(std::string(HolderPath) + " waits for no name " + std::string(Awaited));
  });
}

TEditResult TDesignDocument::RepairPendingName(std::string_view HolderPath,
                                               std::string_view Awaited,
                                               std::string_view TargetPath) {
  return Edit("Link " + std::string(HolderPath) + " to " + std::string(TargetPath),
              [&](TSubject& Subject) {
                TPXPin* Target = FindPin(TargetPath);
                if (!Target)
                  return Refused("no pin of the form is named " + std::string(TargetPath));
                for (const TPendingName& N : PendingNames()) {
                  const plexa::TPXPendingLink& E = N.Entry;
                  if (E.PinPath != HolderPath || E.AwaitedName != Awaited) continue;
                  // Positions count from 0, so a name waiting at position 2 needs a Count of 3.
                  if (!E.Pin)
                    return Refused(std::string(HolderPath) + " holds no pin yet: the list's " +
                                   "Count must reach " + cp::IntToStr(E.Position + 1));
                  const plexa::TPXLinkCheck V = plexa::CheckLink(E.Pin, Target);
                  if (!V.CanLink() || V.Problem == plexa::TPXLinkProblem::AlreadyLinked)
                    return Refused(V.Message);
                  // When the holder is the sink, giving it another source is what was asked for.
                  // The question is needed only when the target would lose the source it has.
                  if (V.Problem == plexa::TPXLinkProblem::ReplacesSource && V.Sink != E.Pin)
                    return TEditResult{TOutcome::Ask, V.Message};
                  // Both ends are noted before Connect, so that names changed by the repair count
                  // as the user's doing.
                  for (TPXPin* P : {E.Pin, Target})
                    if (P->OwnerComponent) {
                      const std::string Path = PathOf(P);
                      Subject.Pins.push_back(
                          {UidOf(P->OwnerComponent), Path.substr(Path.find('.') + 1)});
                    }
                  // As in Link, both the answer and the resulting source are checked, and the
                  // exception takes the change back.
                  if (!V.Sink->Connect(V.Source) || V.Sink->SourcePin != V.Source)
                    throw cp::Exception("the link was refused: " +
                                        plexa::CheckLink(V.Source, V.Sink).Message);
                  // The name is settled by the link: it goes.
                  switch (E.Kind) {
                    case plexa::TPXPendingKind::Source:
                    case plexa::TPXPendingKind::PinListSource:
                      // The name may wait at the pin, in its list or in both. Left in either place
                      // it would be stored again, so both are cleared.
                      ForgetPendingSource(V.Sink);
                      if (E.PinList && E.PinList->PendingSourceNames &&
                          E.Position < E.PinList->PendingSourceNames->Count())
                        E.PinList->PendingSourceNames->SetString(E.Position, "");
                      break;
                    case plexa::TPXPendingKind::Sink:
                    case plexa::TPXPendingKind::PinListSinks: {
                      // Here the holder is the source end. An emptied set is released, so that the
                      // source no longer counts as waiting.
                      if (V.Source->PendingSinkNames) {
                        V.Source->PendingSinkNames->erase(plexa::PendingNameKey(Awaited));
                        if (V.Source->PendingSinkNames->empty()) V.Source->PendingSinkNames.reset();
                      }
                      if (E.PinList && E.PinList->PendingSinkNameLists &&
                          E.Position < E.PinList->PendingSinkNameLists->Count()) {
                        cp::TStringList& Names = *(*E.PinList->PendingSinkNameLists)[E.Position];
                        const int32_t I = Names.IndexOf(std::string(Awaited));
                        if (I >= 0) Names.Delete(I);
                      }
                      plexa::detail::MemberChanged(V.Source);
                      break;
                    }
                  }
                  if (E.PinList) plexa::detail::MemberChanged(E.PinList);
                  plexa::ResolvePendingLinks(FRoot);
                  return Done("Linked " + PathOf(V.Source) + " to " + PathOf(V.Sink) +
                              " in place of the stored name " + std::string(Awaited));
                }
                return Refused(std::string(HolderPath) + " waits for no name " +
                               std::string(Awaited));
              });
}

// ---- Undo -----------------------------------------------------------------------------------

bool TDesignDocument::CanUndo() const { return FDone > 0; }
// FDone splits the history: steps below it are in force, the rest can be redone. With 5 steps and
// FDone 3, undo takes step 2 and redo takes step 3.
bool TDesignDocument::CanRedo() const { return FDone < FSteps.size(); }

std::string TDesignDocument::UndoLabel() const { return CanUndo() ? FSteps[FDone - 1].Label : ""; }
std::string TDesignDocument::RedoLabel() const { return CanRedo() ? FSteps[FDone].Label : ""; }

// Moves the form to one side of a step. Restore runs before FCurrent and the caller's FDone
// change, so when it throws, the place in the history stays as it was.
void TDesignDocument::Go(const TStep& S, bool Back) {
  const std::shared_ptr<const TState>& From = Back ? S.After : S.Before;
  const std::shared_ptr<const TState>& To = Back ? S.Before : S.After;
  Restore(To);
  FCurrent = To;
  // Across a save, what the step takes away counts as removed by the user.
  if (const auto& Removed = Back ? S.RemovedBefore : S.RemovedAfter)
    FRemoved = *Removed;
  else
    NoteRemovals(*From, *To, nullptr);
}

bool TDesignDocument::Undo() {
  if (!CanUndo()) return false;
  Go(FSteps[FDone - 1], true);
  --FDone;
  return true;
}

bool TDesignDocument::Redo() {
  if (!CanRedo()) return false;
  Go(FSteps[FDone], false);
  ++FDone;
  return true;
}

// Compares the state objects, not their content: undoing back to the saved state counts as
// unmodified, while moving a box away and back in two edits does not.
bool TDesignDocument::Modified() const { return FCurrent != FSaved; }

// ---- Saving ---------------------------------------------------------------------------------

std::vector<uint8_t> TDesignDocument::DescriptionBytes() const { return FCurrent->Bytes; }

// Describes the live form anew, where DescriptionBytes answers the state kept from the last
// commit.
std::vector<uint8_t> TDesignDocument::WriteForm() const { return Capture()->Bytes; }

std::string TDesignDocument::DescriptionText() const {
  return cp::ObjectBinaryToText(FCurrent->Bytes);
}

std::vector<uint8_t> TDesignDocument::RunBytes() const {
  // Works on a parsed copy, so taking out the assigned events leaves the document and its states
  // unchanged.
  TTreeObject Tree = ParseTree(FCurrent->Bytes);
  // The events' properties, by object and stored name.
  for (cp::TComponent* C : Members(FRoot)) {
    TTreeObject* O = FindObject(Tree, C->Name());
    if (!O) continue;
    for (const TPropertyInfo& P : ListProperties(*C, FRoot))
      if (P.Kind == "event" && !P.Value.empty()) DropProperty(*O, P.Path);
  }
  return WriteTree(Tree);
}

// A name of the file is accounted for when the form still holds it or an edit removed it on
// purpose; the others are answered. With 3 names in the file, 1 still held and 1 removed, 1 is
// reported. Equal names are counted one by one.
std::vector<TDroppedName> TDesignDocument::NamesASaveWouldDrop() const {
  auto Key = [](const TRecord& R) {
    return IdentityKey(R.Holder, R.HolderEntry, R.HolderIsSink, R.Live, R.Target, R.TargetEntry, R.Text);
  };
  std::unordered_multiset<std::string> Kept;
  for (const TRecord& R : FCurrent->Records) Kept.insert(Key(R));
  for (const TRecord& R : FRemoved) Kept.insert(Key(R));
  std::vector<TDroppedName> Out;
  for (const TRecord& R : FFileNames) {
    auto It = Kept.find(Key(R));
    if (It != Kept.end())
      Kept.erase(It);
    else
      Out.push_back({R.HolderText, R.Text});
  }
  return Out;
}

bool TDesignDocument::ChangedOnDisk() const {
  if (!FHaveDisk) return false;
  std::string Data, Error;
  if (!ReadWholeFile(FFileName, Data, Error)) return true;  // gone, or unreadable now
  // Compares the content rather than times, so a file rewritten with the same bytes does not count
  // as changed.
  return Data.size() != FDiskBytes.size() ||
         !std::equal(Data.begin(), Data.end(), FDiskBytes.begin());
}

TSaveResult TDesignDocument::Save(const std::string& Path, TFormat Format,
                                  const TSaveOptions& Options) {
  const std::string Target = Path.empty() ? FFileName : Path;
  TSaveResult R;
  if (Target.empty()) {
    R.Message = "the form has no file name";
    return R;
  }
  // Only the file that was read or last written can have changed behind the document. A save under
  // another name skips that question.
  const bool SameFile = Target == FFileName && FHaveDisk;
  if (SameFile && !Options.OverwriteChangedFile && ChangedOnDisk()) {
    R.Outcome = TOutcome::Ask;
    R.ChangedOnDisk = true;
    R.Message = Target + " changed on disk since it was read";
  }
  // Both questions are gathered into one answer, with the messages joined by "; ", so the caller
  // can settle them together.
  if (!Options.DropNames) {
    R.Dropped = NamesASaveWouldDrop();
    if (!R.Dropped.empty()) {
      R.Outcome = TOutcome::Ask;
      if (!R.Message.empty()) R.Message += "; ";
      R.Message += "saving drops " + std::to_string(R.Dropped.size()) +
                   (R.Dropped.size() == 1 ? " stored name" : " stored names");
    }
  }
  // Nothing has been written or changed up to here; the caller asks and calls again with the
  // options set.
  if (R.Outcome == TOutcome::Ask) return R;
  std::string Data;
  if (Format == TFormat::Text)
    Data = cp::ObjectBinaryToText(FCurrent->Bytes);
  else
    Data.assign(FCurrent->Bytes.begin(), FCurrent->Bytes.end());
  // A failed write returns before any field changes, so the document stays modified and still
  // knows the old file.
  if (std::string Why = ReplaceFile(Target, Data); !Why.empty()) {
    R.Outcome = TOutcome::Refused;
    R.Message = Why;
    return R;
  }
  FFileName = Target;
  FFormat = Format;
  FDiskBytes.assign(Data.begin(), Data.end());
  FHaveDisk = true;
  FSaved = FCurrent;
  // The file now stores exactly the current names, so the removals start again from none.
  FFileNames = FCurrent->Records;
  FRemoved.clear();
  // The counts in the steps refer to the former file. Without them Go compares the two states
  // instead, so undoing an addition after a save counts as a removal.
  for (TStep& S : FSteps) S.RemovedBefore = S.RemovedAfter = std::nullopt;
  // The order to keep is now the one just written.
  RememberOrder(FCurrent->Bytes);
  ++FGeneration;
  R.Outcome = TOutcome::Done;
  return R;
}

}  // namespace designer
