/*
 * Reads an ELF shared library's bytes and reports its own name, the libraries it needs and which
 * of the asked-for symbols it defines. The path overload loads the file into a string and hands it
 * to the bytes overload, which checks the header, then the bounds of the section table, then each
 * dynamic or dynamic-symbol section with its string table before reading any entry. TImage holds
 * the bytes and does the bounded reads. Out is cleared first and filled as sections are read, so
 * after a false answer it may hold part of the lists.
 */
#include "SharedObject.h"

#include <elf.h>
#include <link.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>

namespace designer {

namespace {

// Larger than any plugin; bounds what a wrong path costs.
constexpr std::uint64_t MaxFileSize = std::uint64_t{1} << 30;

using Ehdr = ElfW(Ehdr);
using Shdr = ElfW(Shdr);
using Sym = ElfW(Sym);
using Dyn = ElfW(Dyn);

class TImage {
 public:
  explicit TImage(std::string Bytes) : FBytes(std::move(Bytes)) {}

  // Whether [Offset, Offset + Size) lies inside the file.
  bool Holds(std::uint64_t Offset, std::uint64_t Size) const {
    // Subtracting on the right keeps the test from wrapping: in a 200-byte file, Offset 100 with a
    // Size near the 64-bit maximum compares against 100 and fails, where Offset + Size would have
    // overflowed to a small number.
    return Offset <= FBytes.size() && Size <= FBytes.size() - Offset;
  }
  // The structure at Offset, copied out (the file promises no alignment).
  template <class T>
  bool At(std::uint64_t Offset, T& Out) const {
    if (!Holds(Offset, sizeof(T))) return false;
    std::memcpy(&Out, FBytes.data() + Offset, sizeof(T));
    return true;
  }
  // The NUL-terminated string at Index of the string table Table.
  bool String(const Shdr& Table, std::uint64_t Index, std::string& Out) const {
    // Checks Index against the table but not the table against the file; the caller must have
    // passed Table through the Strings check first, or the pointers below could leave the buffer.
    if (Index >= Table.sh_size) return false;
    const char* From = FBytes.data() + Table.sh_offset + Index;
    const char* End = FBytes.data() + Table.sh_offset + Table.sh_size;
    const char* Nul = std::find(From, End, '\0');
    // A string that runs to the table's end without a NUL is refused, not cut short.
    if (Nul == End) return false;
    Out.assign(From, Nul);
    return true;
  }

 private:
  std::string FBytes;
};

bool IsNative(const Ehdr& H) {
  const bool Little = std::endian::native == std::endian::little;
  return H.e_ident[EI_CLASS] == (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) &&
         H.e_ident[EI_DATA] == (Little ? ELFDATA2LSB : ELFDATA2MSB);
}

}  // namespace

bool ReadSharedObject(const std::string& Path, const std::vector<std::string_view>& Symbols,
                      TSharedObject& Out, std::string& Why) {
  Out = {};
  std::ifstream File(Path, std::ios::binary);
  if (!File) {
    Why = "cannot open " + Path + ": " + std::strerror(errno);
    return false;
  }
  File.seekg(0, std::ios::end);
  const std::streamoff Size = File.tellg();
  // tellg answers -1 on failure, so the sign is tested before the cast to unsigned.
  if (Size < 0 || static_cast<std::uint64_t>(Size) > MaxFileSize) {
    Why = Path + " is not a shared library (it cannot be sized, or is larger than 1 GiB)";
    return false;
  }
  std::string Bytes(static_cast<size_t>(Size), '\0');
  File.seekg(0);
  if (!File.read(Bytes.data(), Size)) {
    Why = "cannot read " + Path;
    return false;
  }
  return ReadSharedObject(std::move(Bytes), Path, Symbols, Out, Why);
}

bool ReadSharedObject(std::string Bytes, const std::string& Path,
                      const std::vector<std::string_view>& Symbols, TSharedObject& Out,
                      std::string& Why) {
  Out = {};
  const TImage Image(std::move(Bytes));
  auto Malformed = [&](const char* What) {
    Why = Path + " is not a well-formed shared library: " + What;
    return false;
  };

  Ehdr H;
  if (!Image.At(0, H) || std::memcmp(H.e_ident, ELFMAG, SELFMAG) != 0) {
    Why = Path + " is not a shared library (no ELF header)";
    return false;
  }
  if (!IsNative(H) || H.e_type != ET_DYN) {
    Why = Path + " is not a shared library for this program (another word size or byte order, "
                 "or not a shared object)";
    return false;
  }
  if (H.e_shentsize != sizeof(Shdr)) return Malformed("unexpected section header size");
  // Many sections: the count is in the first section header.
  std::uint64_t Count = H.e_shnum;
  if (Count == 0 && H.e_shoff != 0) {
    Shdr First;
    if (!Image.At(H.e_shoff, First)) return Malformed("section table outside the file");
    Count = First.sh_size;
  }
  if (Count == 0) return Malformed("no section table");
  // Bounding Count first keeps Count * sizeof(Shdr) from overflowing; with 64-byte headers the
  // limit is 16777216 sections.
  if (Count > MaxFileSize / sizeof(Shdr) || !Image.Holds(H.e_shoff, Count * sizeof(Shdr)))
    return Malformed("section table outside the file");
  auto Section = [&](std::uint64_t I, Shdr& S) { return Image.At(H.e_shoff + I * sizeof(Shdr), S); };
  // The section's string table, checked.
  auto Strings = [&](const Shdr& S, Shdr& Table) {
    return S.sh_link < Count && Section(S.sh_link, Table) && Table.sh_type == SHT_STRTAB &&
           Image.Holds(Table.sh_offset, Table.sh_size);
  };

  bool SawDynamic = false;
  for (std::uint64_t I = 0; I < Count; ++I) {
    Shdr S;
    // The answer can be ignored because the whole table was shown to lie inside the file.
    Section(I, S);
    if (S.sh_type != SHT_DYNAMIC && S.sh_type != SHT_DYNSYM) continue;
    const std::uint64_t Entry = S.sh_type == SHT_DYNAMIC ? sizeof(Dyn) : sizeof(Sym);
    Shdr Table;
    if ((S.sh_entsize != 0 && S.sh_entsize != Entry) || !Image.Holds(S.sh_offset, S.sh_size) ||
        !Strings(S, Table))
      return Malformed(S.sh_type == SHT_DYNAMIC ? "bad dynamic section" : "bad symbol table");
    // Entries that do not fit whole are left out: 50 bytes of 24-byte symbols are read at 0 and
    // 24, and the last 2 bytes are skipped.
    for (std::uint64_t E = 0; E + Entry <= S.sh_size; E += Entry) {
      std::string Name;
      if (S.sh_type == SHT_DYNAMIC) {
        Dyn D;
        Image.At(S.sh_offset + E, D);
        if (D.d_tag == DT_NULL) break;
        if (D.d_tag != DT_NEEDED && D.d_tag != DT_SONAME) continue;
        if (!Image.String(Table, D.d_un.d_val, Name)) return Malformed("bad library name");
        if (D.d_tag == DT_NEEDED)
          Out.Needed.push_back(std::move(Name));
        else
          Out.SoName = std::move(Name);
      } else {
        Sym Y;
        Image.At(S.sh_offset + E, Y);
        const unsigned Bind = ELF64_ST_BIND(Y.st_info);
        if (Y.st_shndx == SHN_UNDEF || (Bind != STB_GLOBAL && Bind != STB_WEAK)) continue;
        if (!Image.String(Table, Y.st_name, Name)) return Malformed("bad symbol name");
        // A name can stand in the table more than once, for instance under several symbol
        // versions, so Defined takes it just the first time.
        if (std::find(Symbols.begin(), Symbols.end(), Name) != Symbols.end() &&
            std::find(Out.Defined.begin(), Out.Defined.end(), Name) == Out.Defined.end())
          Out.Defined.push_back(std::move(Name));
      }
    }
    SawDynamic = SawDynamic || S.sh_type == SHT_DYNAMIC;
  }
  if (!SawDynamic) return Malformed("no dynamic section");
  return true;
}

}  // namespace designer
