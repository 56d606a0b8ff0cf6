// Helpers of the case conversation's report table, shared by its builder
// and its painter.
#pragma once

#include <cstdint>
#include <string>

#include "storage/node_ref.h"

inline constexpr const char* kTableFace = "微软雅黑";

// The titles of the case's link targets that are persons, in link order,
// joined by "，"; empty when there are none.
std::string ListLinkedPersons(const NodeRef& node);

// 5 from an actual importance of 5, 3 from 3, else 0.
uint8_t RowClassOf(float actual);
