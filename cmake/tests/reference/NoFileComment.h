// A plain comment is not a file comment.
#pragma once

namespace fixture {
/// Documented, but the header says nothing of itself.
void Documented();
}  // namespace fixture
