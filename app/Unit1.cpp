/*
 * Gives TForm1 its class description, which ties component names in the stored form to the member
 * pointers that reading it fills.
 */
#include "app/Unit1.h"

TForm1* Form1 = nullptr;

const cp::TClassInfo& TForm1::StaticClass() {
  static const cp::TClassInfo Info =
      cp::TClassDef<TForm1>("TForm1")
          .Field("STestClockComponent1", &TForm1::STestClockComponent1)
          .Field("STestLabelComponent1", &TForm1::STestLabelComponent1)
          .Field("STestProgressComponent1", &TForm1::STestProgressComponent1)
          .Build();
  return Info;
}

const cp::TUnit Unit1Unit{"Unit1", nullptr, nullptr};
