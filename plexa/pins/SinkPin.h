/// @file
/// The sink pin: the input end of a link, linked to at most one source. The sink makes and drops
/// every link: Connect checks the link, moves the sink away from its previous source, negotiates
/// the handlers both ways, has the source add its record and announces the new link to the
/// source's handler.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <typeinfo>

#include <plexa/pins/Pin.h>

namespace plexa {

class TPXSourcePin;
namespace detail {
struct TMember;
}

/// The input end of a link: linked to at most one source pin, it makes and drops every link.
/// A sink pin class supports a stream type by deriving from the stream's interface and naming
/// it in CP_CLASS (`CP_CLASS(TLevelSinkPin, plexa::TPXSinkPin, ILevelStream)`); the source's
/// handler then hands it values through that interface.
///
/// Every look at the link (Connect, IsConnected, GetSourcePin, DependsOn) first retries the
/// pending names that may have become resolvable (ResolvePendingLinks).
class TPXSinkPin : public TPXPin {
  CP_CLASS(TPXSinkPin, TPXPin)

 public:
  /// An unlinked sink pin of AOwner.
  explicit TPXSinkPin(cp::TComponent* AOwner);
  /// Drops the link (if BeforeDestruction has not) and tells the pins watching it.
  ~TPXSinkPin() override;
  /// Drops the link and resolves pending links while the pin is still of its full class, so
  /// that an override of Connect runs. The destructor does it for a pin deleted directly.
  void BeforeDestruction() override;

  /// Defines "SourcePin": the path name of the source, stored when the pin has a source or a
  /// pending source name.
  void DefineProperties(cp::TFiler& Filer) override;
  /// nil: Connect(nil); another sink pin: take over its source; anything else: the platform's.
  void Assign(cp::TPersistent* Source) override;
  /// Also drops Pin from Watchers and LinkChecks.
  void ForgetPin(TPXPin* Pin) override;
  /// Links this sink to Pin, or drops the link when Pin is nil. Answers whether the link to Pin
  /// exists afterwards; a refused link leaves the current one as it was. A new link drops the
  /// previous one (calling no handler of the old source) and is announced to the new source's
  /// handler once, with Value 0 and the flags {dfLinked, dfLast}, before Connect answers.
  /// Linking to the current source changes nothing and announces nothing.
  bool Connect(TPXPin* Pin) override;
  /// Connect(nil).
  void Disconnect() override;
  /// Sends a value upstream through the sink's own handler (flags {dfLast}) and answers what it
  /// answers; {} when the sink is unlinked or has no handler for its source.
  TPXHandlerResult SendData(int32_t Value, int32_t Extra) override;
  /// Whether a link with Pin is acceptable: true for nil; otherwise Pin must be a source pin and
  /// the stream types must match both ways (or AcceptAnyStream), and no LinkChecks entry may
  /// refuse.
  bool CanLinkWith(TPXPin* Pin) override;
  /// Whether Connect(Pin) would link: Pin is not nil and not this pin, AcceptsPin(Pin), and Pin
  /// does not depend on this sink (no loop).
  bool CanConnectTo(TPXPin* Pin) override;
  /// Whether Pin is this sink's source or feeds it.
  bool DependsOn(TPXPin* Pin) override;
  /// Whether the sink has a source.
  bool IsConnected() override;
  /// CanLinkWith(Pin).
  bool AcceptsPin(TPXPin* Pin) override;

  /// The source this sink is linked to, or nullptr (after pending names have been retried).
  virtual TPXSourcePin* GetSourcePin();

  /// Noted in the class information of every class derived from this one (see TClassDef): the
  /// class keeps TPXPin's QueryInterface, which answers from the class's interface tables and
  /// calls nothing, so that asking it again answers the same. `&T::QueryInterface` names TPXPin's
  /// member exactly when no class between declares its own; one out of reach counts as its own.
  static constexpr uint32_t ctKeepsQuery = 2;
  /// The class traits of T (see TClassDef): ctKeepsQuery when T keeps TPXPin's QueryInterface.
  template <class T>
  static constexpr uint32_t ClassTraits() {
    constexpr bool Keeps = requires {
      requires std::is_same_v<decltype(&T::QueryInterface), decltype(&TPXPin::QueryInterface)>;
    };
    return Keeps ? ctKeepsQuery : 0;
  }
  /// Whether this pin's class keeps TPXPin's QueryInterface (see ctKeepsQuery). Linking such a
  /// sink walks the source's stream types once where it would walk them three times.
  bool KeepsQuery() const {
    // The class changes only while the object is made or destroyed: the answer is kept for it.
    const std::type_info& Type = typeid(*this);
    return &Type == FClassSeen ? FKeepsQuery : NoteClass(Type);
  }

  /// @name Links by path name
  /// What stores the link in a form description ("Input.SourcePin = Sensor1.Output") and makes
  /// it again when the description is read.
  /// @{

  /// Whether there is anything to store: a source, or a pending source name.
  bool HasSourcePinToStore();
  /// Writes the source's path name; "(Disconnected)" while the source is only a pending name.
  /// Raises EWriteError when a read of the description could not find the source again (its
  /// component is unnamed, is a root, is not in the description, or its root has no name).
  void WriteSourcePin(cp::TWriter& Writer);
  /// Links (or keeps pending) the source the stored name names, then runs a resolution pass for
  /// the reader's root.
  void ReadSourcePin(cp::TReader& Reader);
  /// The source's path name, qualified with its root's name when that is another root than this
  /// sink's; "(Disconnected)" without a source. UseIndexNames: see TPXConnectOptions.
  std::string SourcePathName(bool UseIndexNames);
  /// Links the source that Name names.
  /// @param Root where to look: nil (or this pin's own root) for its own root, where names read
  ///        `Component.Property`; another root for that root, with names `Root.Component.Property`.
  /// @param Name the source's path name. "nil" keeps the current link (and drops a pending
  ///        name); an empty name drops the link.
  /// @param AddPending true: an unmatched name is kept pending and retried whenever a change
  ///        could make it match, the current link staying meanwhile; false: it is dropped.
  /// @param UseIndexNames true: pin-list entries are named by position (`Inputs._Pin0`), as
  ///        stored links name them; false: by their entry names.
  /// @return whether the sink is linked to the named source now (true for "nil" and the empty
  ///         name); false while the name waits or when it matched nothing.
  ///
  /// Stored links are read with `ConnectByName(Root, Name, true, true)`; the overload below
  /// takes those as its defaults.
  bool ConnectByName(cp::TComponent* Root, const std::string& Name, bool AddPending,
                     bool UseIndexNames);
  /// ConnectByName with the options named: `ConnectByName("Sensor1.Output")` looks the name up
  /// in this pin's root and keeps it pending when it matches nothing yet;
  /// `ConnectByName(Name, {.AddPending = false})` does not keep it.
  bool ConnectByName(const std::string& Name, const TPXConnectOptions& Options = {}) {
    return ConnectByName(Options.Root, Name, Options.AddPending, Options.UseIndexNames);
  }
  /// Retries the pending source name under Root (as ConnectByName looks); answers true when
  /// nothing is left pending.
  bool TryResolveSource(cp::TComponent* Root, bool UseIndexNames);
  /// Puts this sink into the registry of sinks with a pending source name.
  void AddToPendingSinks();
  /// @}

  // The fields are in the order the lookups of stored links read them: what every type test
  // and retry reads shares the pin's first lines.
  int32_t* DestroyWatch = nullptr;  ///< the destructor writes 0 here
  TPXSourcePin* SourcePin =
      nullptr;            ///< the linked source; not owned; read it through GetSourcePin
  int32_t LinkSlot = -1;  ///< where SourcePin keeps this sink's record (its to set)
  /// Link even when the stream types do not match. Call RetryAllPendingLinks after changing it.
  bool AcceptAnyStream = false;
  bool ResolvingSource = false;  ///< TryResolveSource is running

 private:
  bool FLinksDestroyed = false;
  mutable bool FKeepsQuery = false;
  mutable const std::type_info* FClassSeen = nullptr;

 public:
  TPXStreamHandler Handler;  ///< the sink's own handler towards SourcePin
  /// Entries asked whether they admit a link; none refuses yet. Call RetryAllPendingLinks after
  /// changing it.
  cp::TList<TPXPin*> LinkChecks;
  std::string PendingSourceName;  ///< the source's path name, not found yet
  /// The registry's record of this sink while it is a member (kept by Registries.cpp alone), so
  /// that a sink's record is found without a search.
  detail::TMember* Membership = nullptr;
  std::string SourceStreamName;   ///< the source's stream name towards this sink, set at linking
  std::string StreamName;         ///< this sink's stream name towards its source, set at linking
  cp::TList<TPXPin*> Watchers;    ///< pins dropped from here when they die (ForgetPin)

 private:
  void DestroyLinks();
  // Takes this sink's record out of its source and clears SourcePin and Handler.
  void DropLink();
  // Whether the LinkChecks entry admits a link of this sink. No entry refuses yet.
  bool LinkCheckAdmits(TPXPin* Entry) const;
  bool NoteClass(const std::type_info& Type) const;
};

}  // namespace plexa
