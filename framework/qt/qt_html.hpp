// Qt 6.4 cannot send response headers from a scheme handler, so the policy
// header of an HTML answer is carried in the page itself.
#pragma once

#include <string>
#include <string_view>

namespace qv::fw::qt {

// The header policy as a <meta> can carry it: without frame-ancestors,
// report-uri and sandbox, which only a header may set.
std::string meta_policy(std::string_view policy);

// Inserts <meta http-equiv="Content-Security-Policy"> with the meta_policy of
// the header policy `policy` as the first element of <head> (a <head> is
// created when the document has none).
std::string insert_policy_meta(std::string_view html, std::string_view policy);

}  // namespace qv::fw::qt
