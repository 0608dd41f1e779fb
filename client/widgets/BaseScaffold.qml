import QtQuick
import Pelko

// The plain page frame: a title, actions and the body; never loading, no search.
CommonScaffold {
    isLoading: false
}
