#pragma once

#include <map>
#include <string>
#include <string_view>

// Every file of the web/ folder, built into the program; keys are paths relative to web/
// ("templates/home.html", "static/style.css").
const std::map<std::string, std::string_view>& embeddedFiles();
