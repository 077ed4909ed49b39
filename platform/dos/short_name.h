// 8.3 short names: which names are valid 8.3 names, and the Windows-style
// alias ("LONGNA~1.TXT") of those that are not. Names are ANSI (1252).
//
// Aliases follow the scheme Windows documents: the first four long names
// whose alias stems agree take "~1" to "~4" on the six-character stem
// ("LONGNA~1.TXT"); later ones take a hashed stem, the first two characters
// and four hex digits of a hash of the long name ("LO3F2A~1.TXT"), so a
// crowded directory does not count through thousands of numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// True when `name` is a valid 8.3 name (1-8 name characters, optionally a
// dot and 1-3 more, no blanks or "+,;=[]" and the like), compared without
// regard to case. "." and ".." count as valid.
bool IsValid83Name(std::string_view name);

// The alias of `longName` with number `n`: blanks and dots (but the one
// before the extension) dropped, leading dots ignored, other characters
// that are not allowed become "_", upper-cased, the name cut so that it
// and "~n" fit 8 characters, the extension cut to 3.
std::string MakeAlias(std::string_view longName, unsigned n);

// The hashed alias of `longName` with number `n`: as MakeAlias, but the
// stem is the first two name characters followed by ShortNameHash in four
// upper-case hex digits.
std::string MakeHashedAlias(std::string_view longName, unsigned n);

// The hash of the hashed alias: FNV-1a of the long name's bytes folded to
// 16 bits. Windows' own hash is undocumented; ours only has to be stable,
// since a stored short path must keep naming the same file.
uint16_t ShortNameHash(std::string_view longName);

// Aliases for the names of one directory given in sorted order: empty for
// names that are valid 8.3 names, otherwise the first free of "~1" to "~4"
// on the name's stem, else the hashed alias with the lowest free number.
// An alias is free when no earlier alias and no valid 8.3 name present
// takes it (without regard to case). Near-linear in the number of names.
// A name whose hashed stem has no free number left (a million names on one
// hash) gets none and goes by its long name, as on a volume without short
// names.
std::vector<std::string> AssignAliases(const std::vector<std::string>& sortedNames);

}  // namespace platform
