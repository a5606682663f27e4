import QtQuick

// Text shown exactly as it is: every string that comes from outside (a phone's name, file and
// folder names, a peer's error texts) goes through it. Text alone guesses rich text from anything
// that looks like a tag, and would render a name's markup and fetch the pictures it names.
Text {
    textFormat: Text.PlainText
}
