#pragma once

namespace varnet::platform {
} // namespace varnet::platform
