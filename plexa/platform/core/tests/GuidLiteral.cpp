// Compiled by the tests with PLX_GUID_LITERAL set to the literal under test.
#include <plexa/platform/core/Guid.h>

constexpr cp::TGUID Literal = cp::MakeGUID(PLX_GUID_LITERAL);

int main() {
  return Literal.D1 == 0 ? 1 : 0;
}
