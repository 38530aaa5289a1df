// The one compiled copy of the JSON value type's member functions; see json_instance.h.
#include "planbuilder/json_instance.h"

template class nlohmann::basic_json<>;
