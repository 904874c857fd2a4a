// The demo form: a clock whose output drives a label and a progress bar, all three read from
// the form's stored description.
#pragma once

#include <plexa/platform/core/Units.h>
#include <plexa/platform/forms/Forms.h>
#include <plexa/testcomponents/STestComponent.h>

class TForm1 : public cp::TForm {
  CP_CLASS(TForm1, cp::TForm)

 public:
  using cp::TForm::TForm;

  plexa::TSTestClockComponent* STestClockComponent1 = nullptr;
  plexa::TSTestLabelComponent* STestLabelComponent1 = nullptr;
  plexa::TSTestProgressComponent* STestProgressComponent1 = nullptr;
};

extern TForm1* Form1;

// Start and end steps of the unit; neither does anything.
extern const cp::TUnit Unit1Unit;
