// The names closest to a word that names nothing, for a message that helps ("did you mean ...").
#pragma once

#include <string>
#include <vector>

// Up to max candidates, closest first: those within a few edits of word (fewer for short words), or that
// start with it or contain it, whatever the case.
std::vector<std::string> ClosestNames(const std::string& word, const std::vector<std::string>& candidates, size_t max = 3);

// "a, b or c"; "" for none.
std::string JoinAlternatives(const std::vector<std::string>& names);
