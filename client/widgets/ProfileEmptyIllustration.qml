import QtQuick
import Pelko

EmptyIllustration {
    asset: "assets/images/empty/profile.svg"
    fill: Theme.scheme.secondaryContainer
    points: 8; innerRadiusRatio: 0.6; pointRounding: 1.0; valleyRounding: 0
    starRotation: 0; squash: 1.0
}
