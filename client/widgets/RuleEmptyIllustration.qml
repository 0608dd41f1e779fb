import QtQuick
import Pelko

EmptyIllustration {
    asset: "assets/images/empty/rule.svg"
    fill: Theme.scheme.secondaryContainer
    points: 7; innerRadiusRatio: 0.3; pointRounding: 0.9; valleyRounding: 0.1
    starRotation: 0; squash: 0
}
