/*
 * Parses option words from left to right into `params`, which `get_val` then looks up by name. The
 * constructor fixes which options exist and which of them are flags; `add_params` checks each name
 * against those sets before storing anything for it. Parsing stops at the first word it can't
 * take, and entries stored before that point remain.
 */
#include "common/param_reader.h"

#include <iostream>

param_reader::param_reader(const std::string& short_flag_letters, const std::string& short_option_letters,
                           const std::vector<std::string>& long_flag_names,
                           const std::vector<std::string>& long_option_names)
    : short_flags(short_flag_letters),
      short_opts(short_option_letters),
      long_flags(long_flag_names.begin(), long_flag_names.end()),
      long_opts(long_option_names.begin(), long_option_names.end()) {}

int param_reader::add_params(const std::vector<std::string>& words) {
    static const std::string FLAG_VALUE = "\n";
    auto missing = [](const std::string& name) { std::cerr << "Option doesn't exist: " << name << "\n"; };
    auto needs_arg = [](const std::string& name) { std::cerr << "Option needs Argument: " << name << "\n"; };
    const size_t n = words.size();
    for (size_t i = 0; i < n; ++i) {
        // Taken before a value word advances `i`, so an error reports the option's own position,
        // not its value's.
        const int position = static_cast<int>(i + 1);
        const std::string& word = words[i];
        if (word.size() < 2 || word[0] != '-') return position;
        if (word[1] == '-') {
            std::string name = word.substr(2);
            // Flags must be listed among the options too; `long_flags` only decides whether a
            // value follows.
            if (long_opts.count(name) == 0) {
                missing(name);
                return position;
            }
            if (long_flags.count(name) != 0) {
                params.emplace(name, FLAG_VALUE);
            } else {
                if (i + 1 >= n) {
                    needs_arg(name);
                    return position;
                }
                // The next word is taken as the value whatever it looks like, even with a leading
                // dash.
                params.emplace(name, words[++i]);
            }
            continue;
        }
        for (size_t j = 1; j < word.size(); ++j) {
            std::string letter(1, word[j]);
            bool last = j + 1 == word.size();
            if (short_opts.find(word[j]) == std::string::npos) {
                missing(letter);
                return position;
            }
            // Only the last letter of a cluster can take a value. With v a flag and k not, "-vk
            // 22" stores both, while "-kv 22" stops at k.
            bool flag = short_flags.find(word[j]) != std::string::npos;
            if (flag) {
                params.emplace(letter, FLAG_VALUE);
            } else if (!last || i + 1 >= n) {
                needs_arg(letter);
                return position;
            } else {
                params.emplace(letter, words[++i]);
            }
        }
    }
    return 0;
}

std::string param_reader::get_val(const std::string& name) const {
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}
