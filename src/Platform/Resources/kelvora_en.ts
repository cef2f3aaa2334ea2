<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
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
</TS>
