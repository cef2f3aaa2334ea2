<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>kelvora::IOSMediaSection</name>
    <message numerus="yes">
        <source>%n files selected</source>
        <translation>
            <numerusform>%n file selected</numerusform>
            <numerusform>%n files selected</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Delete %n files from %1?</source>
        <translation>
            <numerusform>Delete %n file from %1?</numerusform>
            <numerusform>Delete %n files from %1?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>kelvora::IOSMediaTreeModel</name>
    <message numerus="yes">
        <source>%n files</source>
        <translation>
            <numerusform>%n file</numerusform>
            <numerusform>%n files</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>kelvora::IOSMediaViewModel</name>
    <message numerus="yes">
        <source>Deleting %n files…</source>
        <translation>
            <numerusform>Deleting %n file…</numerusform>
            <numerusform>Deleting %n files…</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Deleted %n files.</source>
        <translation>
            <numerusform>Deleted %n file.</numerusform>
            <numerusform>Deleted %n files.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Deleted %n files, %1 failed.</source>
        <translation>
            <numerusform>Deleted %n file, %1 failed.</numerusform>
            <numerusform>Deleted %n files, %1 failed.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Exporting %n files to Downloads…</source>
        <translation>
            <numerusform>Exporting %n file to Downloads…</numerusform>
            <numerusform>Exporting %n files to Downloads…</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Exported %n files to Downloads.</source>
        <translation>
            <numerusform>Exported %n file to Downloads.</numerusform>
            <numerusform>Exported %n files to Downloads.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Exported %n files, %1 failed.</source>
        <translation>
            <numerusform>Exported %n file, %1 failed.</numerusform>
            <numerusform>Exported %n files, %1 failed.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>kelvora::RelativeDate</name>
    <message numerus="yes">
        <source>%n years ago</source>
        <translation>
            <numerusform>%n year ago</numerusform>
            <numerusform>%n years ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n months ago</source>
        <translation>
            <numerusform>%n month ago</numerusform>
            <numerusform>%n months ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n weeks ago</source>
        <translation>
            <numerusform>%n week ago</numerusform>
            <numerusform>%n weeks ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n days ago</source>
        <translation>
            <numerusform>%n day ago</numerusform>
            <numerusform>%n days ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n hours ago</source>
        <translation>
            <numerusform>%n hour ago</numerusform>
            <numerusform>%n hours ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n minutes ago</source>
        <translation>
            <numerusform>%n minute ago</numerusform>
            <numerusform>%n minutes ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n seconds ago</source>
        <translation>
            <numerusform>%n second ago</numerusform>
            <numerusform>%n seconds ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>in %n years</source>
        <translation>
            <numerusform>in %n year</numerusform>
            <numerusform>in %n years</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>in %n months</source>
        <translation>
            <numerusform>in %n month</numerusform>
            <numerusform>in %n months</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>in %n weeks</source>
        <translation>
            <numerusform>in %n week</numerusform>
            <numerusform>in %n weeks</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>in %n days</source>
        <translation>
            <numerusform>in %n day</numerusform>
            <numerusform>in %n days</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>in %n hours</source>
        <translation>
            <numerusform>in %n hour</numerusform>
            <numerusform>in %n hours</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>in %n minutes</source>
        <translation>
            <numerusform>in %n minute</numerusform>
            <numerusform>in %n minutes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>in %n seconds</source>
        <translation>
            <numerusform>in %n second</numerusform>
            <numerusform>in %n seconds</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>kelvora::ScanView</name>
    <message numerus="yes">
        <source>%n items moved to Trash or removed</source>
        <translation>
            <numerusform>%n item moved to Trash or removed</numerusform>
            <numerusform>%n items moved to Trash or removed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n items could not be removed</source>
        <translation>
            <numerusform>%n item could not be removed</numerusform>
            <numerusform>%n items could not be removed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Clean %n items?</source>
        <translation>
            <numerusform>Clean %n item?</numerusform>
            <numerusform>Clean %n items?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>kelvora::UninstallerAppListModel</name>
    <message numerus="yes">
        <source>%n leftover items</source>
        <translation>
            <numerusform>%n leftover item</numerusform>
            <numerusform>%n leftover items</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>kelvora::UninstallerView</name>
    <message numerus="yes">
        <source>The app and %n leftover items will be moved to Trash.</source>
        <translation>
            <numerusform>The app and %n leftover item will be moved to Trash.</numerusform>
            <numerusform>The app and %n leftover items will be moved to Trash.</numerusform>
        </translation>
    </message>
</context>
</TS>
