import QtQuick
import Pelko

EmptyIllustration {
    asset: "assets/images/empty/connection.svg"
    fill: Theme.scheme.secondaryContainer
    points: 10; innerRadiusRatio: 0.88; pointRounding: 1.0; valleyRounding: 1.0
    starRotation: 0; squash: 0
}
