// One description put through the demo's form the way the program takes its own: converted to
// text, then registered as Form1's description and read by the application into TForm1, with its
// clock, label and progress bar and their pins; a few ticks run, the form is written back and
// freed. Shared by the sweep test and the fuzz target.
//
// A case ends cleanly when each step succeeds or fails with a platform error (cp::Exception) and
// nothing is left behind: no form, no component, no pending link. Anything else is a fault.
#pragma once

#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <vector>

#include "app/Resources.h"
#include "app/Unit1.h"
#include <plexa/pins/PlexaBasicStreamTypes.h>
#include <plexa/pins/PlexaPins.h>
#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/forms/Resources.h>
#include <plexa/platform/streaming/FormStreaming.h>
#include <plexa/platform/widgetsets/headless/HeadlessWidgetSet.h>
#include <plexa/testcomponents/STestComponent.h>

namespace demo_case {

struct TCaseResult {
  bool Converted = false;  // to text
  bool Read = false;       // into Form1
  bool Written = false;    // Form1 back to binary
  int TickErrors = 0;      // platform errors raised by ticks (the application reports them)
  std::string Fault;       // empty for a clean case
};

// The program's units, started once; the embedded description stays available as Original().
// An object of the platform, so that it can take the application's error reports.
class TDemoRig : public cp::TObject {
 public:
  TDemoRig() {
    std::span<const uint8_t> B = cp::LoadResource("TFORM1");
    FOriginal.assign(B.begin(), B.end());
    cp::Application->OnException = cp::TExceptionEvent::Bind<&TDemoRig::NoteException>(this);
  }
  ~TDemoRig() override {
    cp::Application->OnException = {};
    cp::RegisterResource("TFORM1", FOriginal);
  }
  const std::vector<uint8_t>& Original() const { return FOriginal; }

  TCaseResult Run(std::span<const uint8_t> Data) {
    TCaseResult R;
    FResult = &R;
    try {
      Convert(Data, R);
      ReadTickWrite(Data, R);
    } catch (const std::exception& E) {
      Fault(std::string("error outside the platform's: ") + E.what());
    } catch (...) {
      Fault("an error that is no exception");
    }
    if (Form1) {
      Fault("Form1 outlived the case");
      cp::FreeAndNil(Form1);
    }
    Check();
    FResult = nullptr;
    return R;
  }

 private:
  void Fault(const std::string& What) {
    if (FResult && FResult->Fault.empty()) FResult->Fault = What;
  }

  // The way back from the text is the binary_to_text fuzz target's business.
  void Convert(std::span<const uint8_t> Data, TCaseResult& R) {
    try {
      cp::ObjectBinaryToText(Data);
      R.Converted = true;
    } catch (const cp::Exception&) {
    }
  }

  void ReadTickWrite(std::span<const uint8_t> Data, TCaseResult& R) {
    cp::RegisterResource("TFORM1", Data);
    try {
      cp::Application->CreateForm(Form1);
      R.Read = true;
    } catch (const cp::Exception&) {
      if (Form1) Fault("Form1 set after a failed read");
      return;
    }
    cp::THeadlessWidgetSet* WS = cp::HeadlessWidgetSet();
    for (int Tick = 0; Tick < 3 && Form1; ++Tick) WS->Advance(20);
    if (!Form1) {
      Fault("Form1 vanished while ticking");
      return;
    }
    try {
      cp::WriteComponentToBytes(Form1);
      R.Written = true;
    } catch (const cp::Exception&) {
    }
    cp::FreeAndNil(Form1);
  }

  void NoteException(cp::TObject*, const std::exception& E) {
    if (!dynamic_cast<const cp::Exception*>(&E))
      Fault(std::string("a tick raised an error outside the platform's: ") + E.what());
    else if (FResult)
      ++FResult->TickErrors;
  }

  // Nothing of the case is left: no form on the screen, nothing owned by the application,
  // nothing pending.
  void Check() {
    if (cp::Screen->CustomFormCount() != 0) Fault("a form is left on the screen");
    if (cp::Application->ComponentCount() != 0) Fault("the application still owns components");
    if (!plexa::PendingSinks->Empty() || !plexa::PendingSources->Empty() ||
        !plexa::PendingPinLists->Empty())
      Fault("the pending registries are not empty");
    if (plexa::Resolving) Fault("a resolution pass is still marked as running");
  }

  cp::TUnitScope FUnits{&cp::FormsUnit,
                        &cp::HeadlessWidgetSetUnit,
                        &Project1ResourcesUnit,
                        &plexa::PlexaPinsUnit,
                        &plexa::PlexaBasicStreamTypesUnit,
                        &plexa::STestComponentUnit,
                        &Unit1Unit};
  std::vector<uint8_t> FOriginal;
  TCaseResult* FResult = nullptr;
};

}  // namespace demo_case
