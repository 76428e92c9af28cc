#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

// Option words -> option values. Short options after one dash (flags may be
// clustered), long options after two, each value a separate word; the first
// occurrence of a repeated option wins. A given flag has the value "\n".
class param_reader {
public:
    std::map<std::string, std::string> params;
    std::string short_flags;
    std::string short_opts;
    std::set<std::string> long_flags;
    std::set<std::string> long_opts;

    param_reader(const std::string& short_flag_letters, const std::string& short_option_letters,
                 const std::vector<std::string>& long_flag_names, const std::vector<std::string>& long_option_names);

    // 0 when every word was consumed, else the 1-based position where parsing stopped.
    int add_params(const std::vector<std::string>& words);
    // The stored value, or the empty text for an option not given.
    std::string get_val(const std::string& name) const;
};
