// The JSON value type of the plan descriptions, with its member functions compiled once.
//
// Every unit of the tools and the tests that handles plan descriptions uses the same JSON
// value type. Its member functions that are not templates themselves are compiled once,
// in json_instance.cpp (part of the plan builder's library, which every program that
// reads descriptions links), instead of again in each of those units; the units only
// call them. Member templates are still compiled where they are used.
#pragma once

#include <nlohmann/json.hpp>

extern template class nlohmann::basic_json<>;
