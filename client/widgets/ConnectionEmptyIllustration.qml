import QtQuick
import Pelko

EmptyIllustration {
    asset: "assets/images/empty/connection.svg"
    fill: Theme.scheme.secondaryContainer
    points: 4; innerRadiusRatio: 0.1; pointRounding: 1.0; valleyRounding: 0
    starRotation: 45; squash: 1.0
}
