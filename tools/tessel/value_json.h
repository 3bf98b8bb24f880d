#pragma once
// The tessel tool's JSON form of keys and values, in both directions.
//
//   null, true, false          themselves
//   integer (tag 1)            a JSON integer
//   real                       a JSON number with "." or an exponent; NaN and the infinities
//                              as {"$double":"NaN"}, {"$double":"Infinity"}, {"$double":"-Infinity"}
//   string                     a JSON string
//   byte array                 {"$bytes":"00ff.."} (lower-case hex)
//   typed lists                {"$ints":[..]}, {"$doubles":[..]}, {"$bools":[..]}, {"$strings":[..]}
//   list of values             a JSON array
//   map                        {"$map":[[k,v],..]}
//   TesselList                 {"$list":{"box":name,"keys":[..]}}
//   date-time (tag 18)         {"$datetime":ms,"utc":bool}
//   date-time without zone     {"$datetimeNoTz":ms}
//   big integer                {"$bigint":"-123"}
//   sentence record            {"$sentence":{"id":..,"name":..,"value":..,"level":..,"pronounce":..}}
//
// Keys are a JSON integer or a JSON string.

#include <stdexcept>

#include "store/key.h"
#include "store/registry/type_registry.h"
#include "store/value.h"
#include "tools/tessel/json.h"

namespace tessel::tool {

Json keyToJson(const Key& key);
// Raises JsonError for anything but an integer or a string.
Key keyFromJson(const Json& json);

// Raises JsonError for an object of a type the mapping does not know.
Json valueToJson(const Value& value);
// Raises JsonError for a form outside the mapping. TesselLists are bound to `registry`, through
// which they resolve their members.
Value valueFromJson(const Json& json, TypeRegistry& registry);

}  // namespace tessel::tool
