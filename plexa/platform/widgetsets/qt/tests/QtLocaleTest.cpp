// Number-to-text under a locale with a decimal comma, once the widget set has started: Qt's
// application object sets the C library's locale from the environment, which changes what the
// C library's formatting functions write.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <plexa/platform/core/Text.h>
#include <plexa/platform/widgetsets/qt/QtWidgetSet.h>
#include <plexa/platform/widgetsets/qt/tests/OutsideLeaks.h>

namespace cp {
namespace {

std::unique_ptr<TQtWidgetSet> Started;

TEST(QtLocaleTest, FloatsShowTheUsersDecimalSeparatorAndNothingElse) {
  // The trap is set: the C library now writes a decimal comma.
  const char* Numeric = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_NE(Numeric, nullptr);
  ASSERT_NE(std::string(Numeric).find("de_DE"), std::string::npos)
      << Numeric << ": the de_DE.UTF-8 locale was not found in " PLX_LOCALE_DIR
      << " (it is made at build time from Debian's locales package)";
  char Buf[16];
  std::snprintf(Buf, sizeof Buf, "%.2f", 2.25);
  ASSERT_STREQ(Buf, "2,25");

  EXPECT_EQ(DefaultDecimalSeparator(), ',');
  struct TCase {
    double Value;
    const char* Expected;
  };
  const TCase Cases[] = {
      {2.25, "2,25"},
      {0.5, "0,5"},
      {-2.5, "-2,5"},
      {100, "100"},
      {1e20, "1E20"},
      {1.5e-6, "1,5E-6"},
      {1.0 / 3, "0,333333333333333"},
      {0.00001, "0,00001"},
  };
  for (const TCase& C : Cases) EXPECT_EQ(FloatToStr(C.Value), C.Expected) << C.Value;
  EXPECT_EQ(FloatToStr(2.25, '.'), "2.25");
  EXPECT_EQ(IntToStr(-1234567), "-1234567");
}

}  // namespace
}  // namespace cp

PLX_SUPPRESS_OUTSIDE_LEAKS

int main(int argc, char** argv) {
  // The user's environment, set before anything reads it.
  setenv("LOCPATH", PLX_LOCALE_DIR, 1);
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  testing::InitGoogleTest(&argc, argv);
  cp::Started = std::make_unique<cp::TQtWidgetSet>();
  int Code = RUN_ALL_TESTS();
  cp::Started.reset();
  return Code;
}
