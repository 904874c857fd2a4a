// Compiled by the tests with -DCASE=n, -fsyntax-only: case 0 must compile, every other case must
// be refused with the message of TClassDef (the test looks for it in the compiler's output).
#include <plexa/platform/core/ClassInfo.h>
#include <plexa/platform/core/Persistent.h>

namespace {

struct IFirst : virtual cp::IUnknown {
  static constexpr cp::TGUID IID = cp::MakeGUID("{11111111-0000-0000-0000-000000000001}");
};
struct ISecond : virtual cp::IUnknown {
  static constexpr cp::TGUID IID = cp::MakeGUID("{22222222-0000-0000-0000-000000000002}");
};

// What every object here does with its interfaces.
struct TAnswers : virtual cp::IUnknown {
  cp::HRESULT QueryInterface(const cp::TGUID&, void**) override { return cp::E_NOINTERFACE; }
  int32_t AddRef() override { return 1; }
  int32_t Release() override { return 1; }
};

class TNamed : public cp::TPersistent, public IFirst, public TAnswers {
  CP_CLASS(TNamed, cp::TPersistent, IFirst)
};

#if CASE == 0
// Each class names what it adds; a subclass adding nothing names nothing.
class TCase : public TNamed, public ISecond {
  CP_CLASS(TCase, TNamed, ISecond)
};
class TPlain : public TCase {
  CP_CLASS(TPlain, TCase)
};
#elif CASE == 1
// Adds an interface to a parent that has one, and names none.
class TCase : public TNamed, public ISecond {
  CP_CLASS(TCase, TNamed)
};
#elif CASE == 2
// The first interface of its line, not named.
class TCase : public cp::TPersistent, public ISecond, public TAnswers {
  CP_CLASS(TCase, cp::TPersistent)
};
#elif CASE == 3
// Names an interface it does not derive from.
class TCase : public TNamed {
  CP_CLASS(TCase, TNamed, ISecond)
};
#endif

}  // namespace

const cp::TClassInfo& TNamed::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TNamed>("TNamed").Build();
  return Info;
}
const cp::TClassInfo& TCase::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TCase>("TCase").Build();
  return Info;
}
#if CASE == 0
const cp::TClassInfo& TPlain::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TPlain>("TPlain").Build();
  return Info;
}
#endif
