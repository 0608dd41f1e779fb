import QtQuick
import Pelko

EmptyIllustration {
    asset: "assets/images/empty/log.svg"
    fill: Theme.scheme.primaryContainer
    points: 5; innerRadiusRatio: 0.8; pointRounding: 0.7; valleyRounding: 0.1
    starRotation: 0; squash: 0.5
}
