/*
 * Parses a small subset of JSON into a tree of Json values for tests that read the shader tools'
 * reflection output. JsonParser walks the text once by recursive descent with one cursor and fills
 * a Json whose kind says which field holds the value. Objects keep members in a sorted map, so a
 * repeated key keeps its last value. Callers then read fields through the lookup helpers, which
 * give a fallback, an empty string or a shared empty array when a key is missing or of another
 * kind.
 */
#pragma once

// Just enough JSON for the shader tools' reflection output: objects, arrays, strings without
// escapes beyond \" and \\, numbers, true, false and null.

#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora::render::test {

struct Json {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> members;

    const Json* get(const std::string& key) const {
        auto it = members.find(key);
        return it == members.end() ? nullptr : &it->second;
    }
    // The number is truncated by static_cast, so 3.9 gives 3 and -2.7 gives -2. A missing key or a
    // non-number gives the fallback, which is -1 unless one is passed.
    int intAt(const std::string& key, int fallback = -1) const {
        const Json* v = get(key);
        return v && v->kind == Number ? static_cast<int>(v->number) : fallback;
    }
    std::string textAt(const std::string& key) const {
        const Json* v = get(key);
        return v && v->kind == String ? v->text : std::string();
    }
    const std::vector<Json>& arrayAt(const std::string& key) const {
        // A function-local static gives a reference that is still valid after the call when the
        // key is missing or not an array.
        static const std::vector<Json> empty;
        const Json* v = get(key);
        return v && v->kind == Array ? v->items : empty;
    }
};

class JsonParser {
public:
    explicit JsonParser(const std::string& s) : s_(s) {}

    // Succeeds only when one value covers the whole input apart from surrounding spaces, so "1 2"
    // fails at the check on the cursor.
    std::optional<Json> parse() {
        Json v;
        if (!value(v, 0)) return std::nullopt;
        skip();
        if (at_ != s_.size()) return std::nullopt;
        return v;
    }

private:
    void skip() {
        while (at_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[at_]))) ++at_;
    }
    bool literal(const char* word) {
        const std::string w(word);
        // The cursor is below the size whenever this is called, and compare clamps the length to
        // the text left, so a short tail such as "tr" simply fails to match. The cursor moves only
        // on a match.
        if (s_.compare(at_, w.size(), w) != 0) return false;
        at_ += w.size();
        return true;
    }
    // Appends to out rather than replacing it. Each backslash is dropped and the character after
    // it is kept as it is, so \" does not end the string. A missing opening or closing quote
    // fails.
    bool string(std::string& out) {
        if (at_ >= s_.size() || s_[at_] != '"') return false;
        ++at_;
        while (at_ < s_.size() && s_[at_] != '"') {
            if (s_[at_] == '\\' && at_ + 1 < s_.size()) ++at_;
            out += s_[at_++];
        }
        if (at_ >= s_.size()) return false;
        ++at_;
        return true;
    }
    bool value(Json& v, int depth) {
        // Each nested object or array adds one, so input nested more than 64 deep fails instead of
        // recursing further.
        if (depth > 64) return false;
        skip();
        if (at_ >= s_.size()) return false;
        const char c = s_[at_];
        if (c == '{') {
            v.kind = Json::Object;
            ++at_;
            skip();
            // Handles an empty object before the member loop, which would otherwise demand a key.
            if (at_ < s_.size() && s_[at_] == '}') return ++at_, true;
            for (;;) {
                skip();
                std::string key;
                if (!string(key)) return false;
                skip();
                if (at_ >= s_.size() || s_[at_++] != ':') return false;
                Json member;
                if (!value(member, depth + 1)) return false;
                // Assigning into the map means a later duplicate key replaces the earlier one.
                v.members[key] = std::move(member);
                skip();
                if (at_ >= s_.size()) return false;
                // After a comma the loop wants another key, so a trailing comma before '}' fails
                // in string().
                if (s_[at_] == ',') { ++at_; continue; }
                if (s_[at_] == '}') return ++at_, true;
                return false;
            }
        }
        if (c == '[') {
            v.kind = Json::Array;
            ++at_;
            skip();
            // Handles an empty array before the loop, which would otherwise demand a value.
            if (at_ < s_.size() && s_[at_] == ']') return ++at_, true;
            for (;;) {
                Json item;
                if (!value(item, depth + 1)) return false;
                v.items.push_back(std::move(item));
                skip();
                if (at_ >= s_.size()) return false;
                if (s_[at_] == ',') { ++at_; continue; }
                if (s_[at_] == ']') return ++at_, true;
                return false;
            }
        }
        if (c == '"') {
            v.kind = Json::String;
            return string(v.text);
        }
        if (literal("true")) { v.kind = Json::Bool; v.boolean = true; return true; }
        if (literal("false")) { v.kind = Json::Bool; return true; }
        // null leaves v at its defaults, and its kind is already Null.
        if (literal("null")) return true;
        char* end = nullptr;
        v.kind = Json::Number;
        // strtod reads from the cursor and reports through end where it stopped. If it consumed
        // nothing, no value starts here.
        v.number = std::strtod(s_.c_str() + at_, &end);
        if (end == s_.c_str() + at_) return false;
        at_ = static_cast<std::size_t>(end - s_.c_str());
        return true;
    }

    // Held by reference, so the string given to the constructor must outlive the parser.
    const std::string& s_;
    std::size_t at_ = 0;
};

}  // namespace velmora::render::test
