// The game program's entry point.
#pragma once

namespace quimpo {

int main();

}  // namespace quimpo
