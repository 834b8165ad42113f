#pragma once
// File-name wildcards as a file dialog or a directory search understands them: "*" matches any
// run of characters (also none), "?" exactly one character, every other character itself with
// letter case ignored. "*.*" matches every name, with or without a dot.

#include <QString>

class WildcardPattern {
public:
    explicit WildcardPattern(const QString& pattern);
    bool matches(const QString& name) const;

private:
    QString folded_;
    bool matchesEverything_ = false;
};
