#include "platform/dos/dos_wildcard.h"

#include <vector>

#include "platform/text.h"

namespace platform {
namespace {

// The pattern in the form the matcher works on.
enum class Kind {
  kChar,     // one character, any case
  kStar,     // any run
  kDosStar,  // a "*" followed by ".": any run that stays before the last dot
  kDosQm,    // "?": one character, or none at a dot or the end
  kDosDot,   // a "." followed by a wildcard or ending the pattern: a dot, or nothing at the end
};

struct Token {
  Kind kind;
  char c;
};

std::vector<Token> Compile(std::string_view pattern) {
  std::vector<Token> tokens;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    bool atEnd = i + 1 == pattern.size();
    if (c == '*') {
      tokens.push_back({next == '.' ? Kind::kDosStar : Kind::kStar, 0});
    } else if (c == '?') {
      tokens.push_back({Kind::kDosQm, 0});
    } else if (c == '.' && (atEnd || next == '*' || next == '?')) {
      tokens.push_back({Kind::kDosDot, 0});
    } else {
      tokens.push_back({Kind::kChar, ToUpper1252(c)});
    }
  }
  return tokens;
}

}  // namespace

bool MatchDosWildcard(std::string_view pattern, std::string_view name) {
  std::vector<Token> tokens = Compile(pattern);
  const size_t n = name.size();
  size_t lastDot = name.rfind('.');
  if (lastDot == std::string_view::npos) lastDot = n;  // a run may take the whole name

  // reach[i]: the name's first i characters are matched by the tokens so far.
  std::vector<char> reach(n + 1, 0), next(n + 1, 0);
  reach[0] = 1;
  for (const Token& token : tokens) {
    std::fill(next.begin(), next.end(), 0);
    for (size_t i = 0; i <= n; ++i) {
      if (!reach[i]) continue;
      switch (token.kind) {
        case Kind::kChar:
          if (i < n && ToUpper1252(name[i]) == token.c) next[i + 1] = 1;
          break;
        case Kind::kStar:
          for (size_t j = i; j <= n; ++j) next[j] = 1;
          break;
        case Kind::kDosStar:
          next[i] = 1;
          for (size_t j = i + 1; j <= lastDot; ++j) next[j] = 1;
          break;
        case Kind::kDosQm:
          if (i == n || name[i] == '.') next[i] = 1;
          else next[i + 1] = 1;
          break;
        case Kind::kDosDot:
          if (i < n && name[i] == '.') next[i + 1] = 1;
          if (i == n) next[i] = 1;
          break;
      }
    }
    reach.swap(next);
  }
  return reach[n] != 0;
}

}  // namespace platform
