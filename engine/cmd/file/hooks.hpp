// The file hooks, as the document commands name them: they live in the kit
// (engine/cmd/kit/file_hooks.hpp), since every family that reads or writes a file reaches them.
#pragma once

#include "engine/cmd/kit/file_hooks.hpp"

namespace brivok_engine::cmd::file {

using kit::Bytes;
using kit::io;
using kit::IoHooks;
using kit::kReleases;
using kit::parse_release;
using kit::Release;
using kit::release_code;
using kit::release_for_acadver;
using kit::release_year;
using kit::SaveAs;
using kit::set_io;
using kit::set_write_as;
using kit::write_as;
using kit::WriteAsFn;

}  // namespace brivok_engine::cmd::file
