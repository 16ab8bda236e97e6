// Login analytics: what each application start records (open count, play
// days, the first start of a day, the run's user properties and the day
// count behind dynamic difficulty's login fix) and the login dialogs'
// events.
//
//   LogEventLogin::Init();                 // the start-up's manager step, once per process
//   LogEventLogin::LogInClick("Settings");
#pragma once

#include <string>

class LogEventLogin {
public:
    LogEventLogin() = delete;

    // Runs once per process: a later call only logs that it was ignored.
    static void Init();

    static void LogInClick(const std::string& openWay);
    static void LogInChoose(const std::string& openWay, const std::string& logInType);
    static void LogInFinish(const std::string& logInType);
    static void LogInOut(const std::string& logInType);
};
