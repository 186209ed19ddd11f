#pragma once

#include <QLatin1StringView>

// Error codes the data backend reports and screens test for: an error's `code` is one of these
// (or a code the backend passes on as it got it). Build an error with Error::of(code, message).
namespace velto::errc {

using Code = QLatin1StringView;

inline constexpr Code UniqueViolation{"23505"};
inline constexpr Code ForeignKeyViolation{"23503"};
inline constexpr Code NotNullViolation{"23502"};
inline constexpr Code CheckViolation{"23514"};
inline constexpr Code InvalidText{"22P02"}; // a value the column's type does not accept
inline constexpr Code InvalidDate{"22007"};
inline constexpr Code NumericOutOfRange{"22003"};
inline constexpr Code PermissionDenied{"42501"};
inline constexpr Code UndefinedTable{"42P01"};
inline constexpr Code UndefinedColumn{"42703"};
inline constexpr Code UndefinedFunction{"42883"};
inline constexpr Code InvalidColumnReference{"42P10"}; // no unique key for an upsert's columns
inline constexpr Code SingleRow{"PGRST116"};           // single/maybeSingle row count
inline constexpr Code ParseError{"PGRST100"};          // malformed select, filter or order text
inline constexpr Code RangeNotSatisfiable{"PGRST103"}; // a page that starts before the first row
inline constexpr Code NoRelationship{"PGRST200"};      // embed without a matching foreign key
inline constexpr Code AmbiguousRelationship{"PGRST201"};
inline constexpr Code Unauthorized{"401"};
// Sign-ins refused for a while after repeated wrong passwords of the account (the store), and a
// request over one of the server's limits.
inline constexpr Code TooManyAttempts{"too_many_attempts"};
inline constexpr Code RateLimited{"rate_limited"};
inline constexpr Code Network{"network"};
inline constexpr Code Timeout{"timeout"}; // no answer within the request's time
inline constexpr Code Internal{"internal"};

} // namespace velto::errc
