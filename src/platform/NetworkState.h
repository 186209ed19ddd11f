#pragma once

namespace velto {

// What the system reports of the computer's network connection. Only the loss of every network
// is acted on; a system that cannot tell reports Unknown, which counts as connected.
enum class NetworkState
{
    Unknown,
    NoNetwork,
    Connected
};

} // namespace velto
