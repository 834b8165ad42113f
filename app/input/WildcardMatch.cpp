/*
 * Matches file names against a wildcard pattern. The constructor case-folds the pattern once and
 * notes whether it is "*" or "*.*", which match every name. matches() folds each name on every
 * call and compares the two folded texts with a greedy scan that can fall back to the last star.
 */
#include "input/WildcardMatch.h"

namespace {
// Iterative matching with one backtrack point (the last "*"), linear for ordinary patterns.
bool MatchFolded(QStringView name, QStringView pattern)
{
    qsizetype n = 0, p = 0;
    qsizetype starAt = -1, resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starAt = p++;
            resumeAt = n;
        } else if (starAt >= 0) {
            // On a mismatch after a star, the star takes one more name character and the pattern
            // restarts just after it. For example, "a*c" on "abc" fails at "b", then the star
            // absorbs "b" and "c" matches.
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    // Stars left at the end of the pattern match the empty rest of the name.
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}
}  // namespace

WildcardPattern::WildcardPattern(const QString& pattern)
    : folded_(pattern.toCaseFolded()), matchesEverything_(pattern == u"*.*" || pattern == u"*")
{
}

bool WildcardPattern::matches(const QString& name) const
{
    if (matchesEverything_)
        return true;
    return MatchFolded(QStringView(name.toCaseFolded()), QStringView(folded_));
}
