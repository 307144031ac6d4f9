/*
 * Holds the wording of the title, login and world-select screens as compile-time constants. Texts
 * for the message area are Lines, three views passed on as one value, so an old line does not
 * remain beside a new one; labels, buttons and link words are single views. Some texts are
 * complete, while others are pieces joined at run time around dots, a name or the year, which
 * makes their blanks and tags part of the result. The website paths near the end go through
 * openWebsitePath, which has the host build the full address.
 */
#pragma once
// The title and login screen's texts, code page 1252 with font markup. The
// login state machine and the reply handler show some of the same lines.

#include <array>
#include <string_view>

namespace mrth::tarnwick::logintext {

// Three message lines, set together.
using Lines = std::array<std::string_view, 3>;

// Short messages leave the outer two entries empty, so the text sits on the middle line and older
// text above and below it is wiped.
inline constexpr Lines LoginForm{"", "Enter your Vethra Valdrenn login details.", ""};
// Set just before the game state changes to logging in, and by submitLoginForm before the password
// is submitted.
inline constexpr Lines Connecting{"", "Connecting to server...", ""};
inline constexpr Lines EmptyName{"", "Please enter your username/email address.", ""};
inline constexpr Lines EmptyPassword{"", "Please enter your password.", ""};
// The 6 is written out here, while submitAuthenticator compares with AuthenticatorDigits; a change
// to one needs the other.
inline constexpr Lines ShortAuthenticatorCode{"", "Please enter a 6-digit PIN.", ""};
inline constexpr Lines PageOpened{"", "Page has opened in the browser.", ""};
// submitRecovery shows this again when the name is empty or consists of blanks, so it has to work
// as a reply as well as an instruction.
inline constexpr Lines RecoveryPrompt{"Please enter your Vethra Valdrenn username",
                                      "or email address. Please note your Valdrenn",
                                      "progress is not transferred to Vethra Valdrenn."};
// Stands for two results of recoverAccount, 3 and 6. The recovery screen stays open under it, so
// the user can try again.
inline constexpr Lines RecoveryServerError{"", "Error connecting to server.", ""};
// Result 4 of recoverAccount; result 5 uses the next text, which reports an error instead of an
// offline page.
inline constexpr Lines RecoveryWebsiteOffline{"The part of the website you are trying",
                                              "to connect to is offline at the moment.",
                                              "Please try again later."};
inline constexpr Lines RecoveryWebsiteError{"Sorry, there was an error trying to",
                                            "log you in to this part of the website.",
                                            "Please try again later."};
// Result 7 of recoverAccount. The name field stays in use, so the advice on username or email
// address can be followed at once.
inline constexpr Lines RecoveryInvalidLogin{
    "You must enter a valid login to proceed. For accounts", "created more recently, please use your",
    "email address. Otherwise please use your username."};
inline constexpr Lines DateIncomplete{"Date not valid.", "Please ensure all characters are populated.",
                                      ""};
// Three full lines that name both the order of the digits and the earliest date, unlike
// DateIncomplete, which asks for missing digits.
inline constexpr Lines DateInvalid{"Date not valid.", "Please ensure date follows the format",
                                   " DD/MM/YYYY and is after 01/01/1900."};
inline constexpr Lines AccountOffence{"Your account has been involved", "in serious rule breaking.", ""};
inline constexpr Lines AccountLocked{"Your account has been locked due to", "suspicious activity.",
                                     "Please recover your account."};
inline constexpr Lines UnpaidBalance{"The unpaid balance on your account needs",
                                     "to be resolved before you can play.", ""};
// Kept apart from the question because that has two forms, one with a name and one for the current
// account; together they make up the message.
inline constexpr std::string_view PendingTransactionsLine1 = "You have pending transactions";
// The name takes the place of %s, so a reworded text must keep exactly one such mark.
inline constexpr std::string_view PendingTransactionsForName = "Apply them to %s?";
inline constexpr std::string_view PendingTransactionsForCurrent = "Apply them to current account?";
inline constexpr Lines Applying{"", "Applying pending transactions...", ""};
// Stays up for at least AppliedWaitMs, which is 2000 ms, before the login goes on by itself, so it
// asks for no answer.
inline constexpr Lines Applied{"Transactions applied successfully", "", "Continuing with login..."};
// Ends in a question because RetryTransactionsState offers the choice between applying again and
// logging in without it.
inline constexpr Lines ApplyFailed{"Failed to apply transactions", "", "Retry?"};
inline constexpr Lines ConnectingToSteam{"Connecting to Steam...", "", ""};
// Goes with TryAgainState, where Enter, Escape or the button resets the provider's sign-in.
inline constexpr Lines SteamFailed{"Unable to connect to Steam.", "Please wait and try again.", ""};
// Set by two paths: StartState when there is no platform sign-in, and SteamMissingState on each
// tick.
inline constexpr Lines SteamMissing{"Steam must be running to continue.",
                                    "Please make sure Steam is running and",
                                    "then restart Vethra Valdrenn."};
// A single view and not Lines, because updateSteamStates puts the same number of dots before and
// after it and makes the middle line from the result.
inline constexpr std::string_view CheckingSteamAccount = "Checking Steam Account";
inline constexpr Lines OpeningStore{"", "Opening store...", ""};
inline constexpr Lines ServersUpdating{"The game servers are currently being updated.",
                                       "Please wait a few minutes and try again.", ""};
inline constexpr Lines Disconnected{"", "You were disconnected from the server.", ""};

// World warnings (state 1).
inline constexpr std::string_view WarningTitle = "Warning!";
// The colour is switched back with a second col tag for white instead of a closing tag. Leaving
// that tag out would colour the rest of the line.
inline constexpr Lines BetaWarning{"This is a <col=00ffff>Beta<col=ffffff> world.",
                                   "Your normal account will not be affected.", ""};
// Two colours follow each other here, yellow for the risk and red for the fighting, before white
// returns. The blank inside the first part separates the two words.
inline constexpr Lines HighRiskPvpWarning{"This is a <col=ffff00>High Risk <col=ff0000>PvP<col=ffffff> world.",
                                          "Players can attack each other almost everywhere",
                                          "and item protection won't work."};
inline constexpr Lines PvpWarning{"This is a <col=ff0000>PvP<col=ffffff> world.",
                                  "Players can attack each other", "almost everywhere."};
inline constexpr Lines HighRiskWarning{"This is a <col=ffff00>High Risk<col=ffffff> world.",
                                       "Item protection will", "not work on this world."};

// Labels and buttons.
inline constexpr std::string_view LoginLabel = "Login: ";
// The blank at the end belongs to the label, so a value joined straight after it does not touch
// the colon.
inline constexpr std::string_view PasswordLabel = "Password: ";
inline constexpr std::string_view PinLabel = "PIN: ";
inline constexpr std::string_view UsernameEmailLabel = "Username/email: ";
inline constexpr std::string_view Login = "Login";
inline constexpr std::string_view Cancel = "Cancel";
inline constexpr std::string_view Continue = "Continue";
inline constexpr std::string_view Back = "Back";
inline constexpr std::string_view TryAgain = "Try again";
inline constexpr std::string_view ForgottenPassword = "Forgotten password?";
inline constexpr std::string_view ForgottenYourPassword = "Forgotten your Vethra password?";
inline constexpr std::string_view Recover = "Recover";
inline constexpr std::string_view RememberUsername = "Remember username";
inline constexpr std::string_view HideUsername = "Hide username";
inline constexpr std::string_view Fullscreen = "Fullscreen?";
inline constexpr std::string_view SetAsDefaultWorld = "Set as default world?";
inline constexpr std::string_view World = "World";
// Given by worldButtonLine while a list is being downloaded and no failed attempt is waiting.
inline constexpr std::string_view Loading = "Loading...";
// The resting text of the world button, also given when there is no list yet, as a click is what
// requests one.
inline constexpr std::string_view ClickToSwitch = "Click to switch";
// In place of "Loading..." while a failed world-list download waits to be
// tried again.
inline constexpr std::string_view NoWorldList = "No world list";
inline constexpr std::string_view Authenticator = "Authenticator";
inline constexpr std::string_view TrustThisDevice = "Trust this device";
inline constexpr std::string_view For30Days = "for 30 days: ";
inline constexpr std::string_view CantLogInLink = "<u=ff>Can't Log In?</u>";
inline constexpr std::string_view CantLoginClickHere = "<col=ffffff>Can't login? Click Here.";
inline constexpr std::string_view HavingTrouble = "Having trouble logging in?";
inline constexpr std::string_view StillHavingTrouble = "Still having trouble logging in?";
inline constexpr std::string_view InvalidCredentials = "Invalid credentials.";
inline constexpr std::string_view UseLauncher =
    "You may need to use the Morvith Launcher to continue playing.";
// Closed with its own end tag, unlike the world warnings, which set white again.
inline constexpr std::string_view DownloadItHere = "<col=ffd200>Download it here.</col>";
inline constexpr std::string_view RecoverAccount = "Recover Account";
inline constexpr std::string_view ViewAppealOptions = "View Appeal Options";
inline constexpr std::string_view TermsAndConditionsButton = "Terms & Conditions";
inline constexpr std::string_view UpdateApp = "Update App";
inline constexpr std::string_view Ok = "Ok";
inline constexpr std::string_view Apply = "Apply";
inline constexpr std::string_view Retry = "Retry";
inline constexpr std::string_view Later = "Later";
inline constexpr std::string_view SetDateOfBirth = "Set Date of Birth";
inline constexpr std::string_view Submit = "Submit";
inline constexpr std::string_view Accept = "Accept";
inline constexpr std::string_view Decline = "Decline";
inline constexpr std::string_view Welcome = "Welcome to Vethra Valdrenn";
inline constexpr std::string_view SignInWithSteam = "Sign in with Steam";
inline constexpr std::string_view LogInWithExistingAccount = "Log-in with existing account";
inline constexpr std::string_view CreateNewAccountViaSteam = "Create new account via Steam";
inline constexpr std::string_view GameLoading = "Vethra Valdrenn is loading - please wait...";
inline constexpr std::string_view DateOfBirthNotSet = "Your date of birth isn't set.";
inline constexpr std::string_view VerifyAccountStatus = "Please verify your account status by";
inline constexpr std::string_view SettingDateOfBirth = "setting your date of birth.";
inline constexpr std::string_view MustAcceptTerms1 = "You must accept our terms of use, privacy policy,";
// Continues the sentence begun in the line before, so the two have to be reworded and shown
// together.
inline constexpr std::string_view MustAcceptTerms2 = "and end user licence agreement to continue.";

// The terms acceptance (state 12): four lines with three link words.
inline constexpr std::array<std::string_view, 4> TermsLines{
    "Before using this app, please read and accept our",
    "<col=ffd200>terms of use</col>, <col=ffd200>privacy policy</col>, and <col=ffd200>end user "
    "licence</col>",
    "<col=ffd200>agreement (EULA)</col>.", "By accepting, you agree to these documents."};
// One long text built from adjacent literals. The blank at the end of each piece is needed,
// because the compiler joins them without adding one.
inline constexpr std::string_view SteamAccountWarning =
    "Only one account can currently be associated with Steam. If you proceed, you will not be "
    "able to log-in via Steam with any other existing accounts.";

// The link line of the bottom bar, in its five pieces; its long form joins
// the start, the terms, LinkLineComma, the privacy policy, the middle, the
// licence and the end.
inline constexpr std::string_view LinkLineStart = "Use of this game is subject to our <col=ffd200>";
// Free of markup: the tag that colours it is opened at the end of LinkLineStart and closed by the
// piece that follows.
inline constexpr std::string_view TermsLinkWord = "Terms and Conditions";
// Closes the colour of the link before it and opens that of the next, so it fits just between two
// link words. The short form reads start, terms, middle, privacy policy, end.
inline constexpr std::string_view LinkLineMiddle = "</col> and <col=ffd200>";
inline constexpr std::string_view PrivacyLinkWord = "Privacy Policy";
inline constexpr std::string_view LinkLineEnd = "</col>.";
// Does the work of LinkLineMiddle with a comma in place of "and", for the long form with its three
// links.
inline constexpr std::string_view LinkLineComma = "</col>, <col=ffd200>";
inline constexpr std::string_view LicenceLinkWord = "Software Licence";
// Where the support page cannot be opened the player is sent to it in words.
inline constexpr Lines VisitSupportPage{"", "Please visit the support page for assistance.", ""};
// The notice line, around the current year.
inline constexpr std::string_view NoticeLineStart = "Vethra Valdrenn ";
// Begins with the full stop because the year comes directly before it; the blank ahead of the year
// is the last character of NoticeLineStart.
inline constexpr std::string_view NoticeLineEnd = ". All rights reserved.";

// The world-select screen.
inline constexpr std::string_view SelectAWorld = "Select a world";
inline constexpr std::string_view MembersOnlyWorld = "Members only world";
inline constexpr std::string_view FreeWorld = "Free world";
inline constexpr std::array<std::string_view, 4> WorldColumns{"World", "Players", "Location", "Type"};
inline constexpr std::string_view WorldOff = "OFF";
inline constexpr std::string_view WorldFull = "FULL";
// Ends in a blank for the world that follows it. Unticking the default on the bottom bar stores
// -1, the case in which there is no world to name.
inline constexpr std::string_view CurrentDefaultWorld = "Current default world is ";
inline constexpr std::string_view NoDefaultWorld = "No default world currently set";

// Website paths.
inline constexpr std::string_view DisableAuthenticatorPath = "m=totp-authenticator/disableTOTPRequest";
// Opened from the recovery screen. Like the other paths it has no leading slash; openWebsitePath
// passes it to websiteUrl, which supplies the rest of the address.
inline constexpr std::string_view CantLogInPath = "m=weblogin/g=tarnwick/cant_log_in";
// Offered by updateDateOfBirth when the date cannot be typed into the boxes on the screen.
inline constexpr std::string_view SetDateOfBirthPath = "m=dob/set_dob.ws";
// Opened by updateNotice for kind 0; kind 1 uses the path below, and kind 2 opens a LoginPage
// instead of a path.
inline constexpr std::string_view OffenceAppealPath = "m=offence-appeal/account-history";
inline constexpr std::string_view PasswordRecoveryPath = "m=accountappeal/passwordrecovery";

// The 31 marks of the user-name character set, beside letters, digits and
// the space.
inline constexpr std::string_view UserNameMarks = "!\"$%^&*()-_=+[{]};:'@#~,<.>/?\\|";

}  // namespace mrth::tarnwick::logintext
