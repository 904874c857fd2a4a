// The sink pin: the input end of a link, linked to at most one source. The sink makes and drops
// every link: Connect checks the link, moves the sink away from its previous source, negotiates
// the handlers both ways, has the source add its record and announces the new link to the
// source's handler.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <typeinfo>

#include <plexa/pins/Pin.h>

namespace plexa {

class TPXSourcePin;

class TPXSinkPin : public TPXPin {
  CP_CLASS(TPXSinkPin, TPXPin)

 public:
  explicit TPXSinkPin(cp::TComponent* AOwner);
  ~TPXSinkPin() override;
  // Drops the link and resolves pending links while the pin is still of its full class, so
  // that an override of Connect runs. The destructor does it for a pin deleted directly.
  void BeforeDestruction() override;

  // Defines "SourcePin": the path name of the source, stored when the pin has a source or a
  // pending source name.
  void DefineProperties(cp::TFiler& Filer) override;
  // nil: Connect(nil); another sink pin: take over its source; anything else: the platform's.
  void Assign(cp::TPersistent* Source) override;
  void ForgetPin(TPXPin* Pin) override;
  // Links this sink to Pin, or drops the link when Pin is nil. Answers whether the link to Pin
  // exists afterwards; a refused link leaves the current one as it was.
  bool Connect(TPXPin* Pin) override;
  void Disconnect() override;
  // Sends a value upstream through the sink's own handler.
  TPXHandlerResult SendData(int32_t Value, int32_t Extra) override;
  bool CanLinkWith(TPXPin* Pin) override;
  bool CanConnectTo(TPXPin* Pin) override;
  bool DependsOn(TPXPin* Pin) override;
  bool IsConnected() override;
  bool AcceptsPin(TPXPin* Pin) override;

  virtual TPXSourcePin* GetSourcePin();

  // Noted in the class information of every class derived from this one (see TClassDef): the
  // class keeps TPXPin's QueryInterface, which answers from the class's interface tables and
  // calls nothing, so that asking it again answers the same. &T::QueryInterface names TPXPin's
  // member exactly when no class between declares its own; one out of reach counts as its own.
  static constexpr uint32_t ctKeepsQuery = 2;
  template <class T>
  static constexpr uint32_t ClassTraits() {
    constexpr bool Keeps = requires {
      requires std::is_same_v<decltype(&T::QueryInterface), decltype(&TPXPin::QueryInterface)>;
    };
    return Keeps ? ctKeepsQuery : 0;
  }
  // Whether this pin's class keeps TPXPin's QueryInterface (see ctKeepsQuery).
  bool KeepsQuery() const {
    // The class changes only while the object is made or destroyed: the answer is kept for it.
    const std::type_info& Type = typeid(*this);
    return &Type == FClassSeen ? FKeepsQuery : NoteClass(Type);
  }

  // Links by path name.
  bool HasSourcePinToStore();
  // The source's path name; "(Disconnected)" while the source is only a pending name.
  void WriteSourcePin(cp::TWriter& Writer);
  // Links (or keeps pending) the source the stored name names, then runs a resolution pass for
  // the reader's root.
  void ReadSourcePin(cp::TReader& Reader);
  std::string SourcePathName(bool UseIndexNames);
  // Links the source that Name names under Root (nil: this pin's own root). "nil" keeps the
  // current link, an empty name drops it; with AddPending an unmatched name is kept pending.
  bool ConnectByName(cp::TComponent* Root, const std::string& Name, bool AddPending,
                     bool UseIndexNames);
  // Retries the pending source name; answers true when nothing is left pending.
  bool TryResolveSource(cp::TComponent* Root, bool UseIndexNames);
  void AddToPendingSinks();

  int32_t* DestroyWatch = nullptr;    // the destructor writes 0 here
  TPXSourcePin* SourcePin = nullptr;  // not owned
  int32_t LinkSlot = -1;              // where SourcePin keeps this sink's record (its to set)
  TPXStreamHandler Handler;           // the sink's own handler towards SourcePin
  bool AcceptAnyStream = false;       // link even when the stream types do not match
  std::string SourceStreamName;       // the source's stream name towards this sink
  std::string StreamName;             // this sink's stream name towards its source
  cp::TList<TPXPin*> Watchers;
  cp::TList<TPXPin*> LinkChecks;  // entries asked whether they admit a link
  bool ResolvingSource = false;   // TryResolveSource is running
  std::string PendingSourceName;  // source path name not found yet

 private:
  void DestroyLinks();
  // Takes this sink's record out of its source and clears SourcePin and Handler.
  void DropLink();
  // Whether the LinkChecks entry admits a link of this sink. No entry refuses yet.
  bool LinkCheckAdmits(TPXPin* Entry) const;
  bool NoteClass(const std::type_info& Type) const;
  bool FLinksDestroyed = false;
  mutable const std::type_info* FClassSeen = nullptr;
  mutable bool FKeepsQuery = false;
};

}  // namespace plexa
