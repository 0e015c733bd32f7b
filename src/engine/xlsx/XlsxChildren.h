#pragma once
// The loop of every xlsx element reader over the children of an element
// (ReadChildren) stands beside the XML reader.

#include "engine/containers/XmlChildren.h"
